#!/bin/sh
# Regenerates the seed paks of the pak fuzz target with quopak.
# Usage: tests/fuzz/pak_seeds.sh path/to/quopak
set -eu
quopak=$(realpath "$1")
out=$(cd "$(dirname "$0")" && pwd)/corpus/pak
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p "$out"

mkdir d && printf 'abc' > d/a.txt
"$quopak" build d > /dev/null && cp d.pak "$out/example47.pak"

mkdir empty
"$quopak" build empty > /dev/null && cp empty.pak "$out/empty.pak"

mkdir -p data/gfx data/sub/deeper data/.git
printf 'hello' > data/a.txt
printf 'HELLO' > data/A.TXT
: > data/empty
printf '.hidden' > data/.hidden
printf 'git' > data/.git/config
printf 'deep file' > data/sub/deeper/c.txt
head -c 700 /dev/zero | tr '\0' 'g' > data/gfx/b.bin
"$quopak" build data > /dev/null && cp data.pak "$out/tree.pak"
head -c 40 data.pak > "$out/tree_cut.pak"
