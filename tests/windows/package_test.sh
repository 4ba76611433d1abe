#!/usr/bin/env bash
# The Windows package as a player and a game maker get it, under Wine:
#   tests/windows/package_test.sh TARGET ZIP
# 1. The zip unpacks to one folder; the demo in demo/ starts from there (its working
#    folder, as a double-click gives it), loads its pictures, sounds and music from its pak
#    and runs its frame loop with no fatal line (stopped after that: the demo runs until
#    it is closed).
# 2. A module built apart from the tree with mingw against the package's CMake package
#    (tests/windows/module) runs in the packaged quola.exe: three frames, then its Quit.
# 3. The packaged quola-run.exe runs a copy of the demo for 30 frames and captures one.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
target="$1"
source "$root/scripts/windows-targets.sh"
windows_target "$target"
zip="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
wine_run="$root/cmake/toolchains/wine-run"
fail() { echo "package test ($target): $*" >&2; exit 1; }

(cd "$work" && unzip -q "$zip")
folders=("$work"/*)
[ ${#folders[@]} -eq 1 ] && [ -d "${folders[0]}" ] || fail "the zip does not unpack to one folder"
pkg="${folders[0]}"
for f in quola.exe picture_codec.dll SDL2.dll quopak.exe qftmake.exe quomodel.exe quofeedbackd.exe quola-run.exe \
  include/quola/quola.h lib/cmake/Quola/QuolaConfig.cmake demo/quola.exe demo/prog.dll demo/data.pak demo/quola.ini; do
  [ -e "$pkg/$f" ] || fail "$f is missing"
done

# The programs carry their manifest: per-monitor DPI awareness.
for exe in quola.exe quola-run.exe demo/quola.exe; do
  grep -q "PerMonitorV2" "$pkg/$exe" || fail "$exe carries no per-monitor DPI-aware manifest"
done

# 1. The demo from its own folder.
log="$pkg/demo/logs/quo_0001.log"
(cd "$pkg/demo" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$wine_run" "$win_triple" quola.exe \
  >"$work/demo_terminal.txt" 2>&1) &
demo=$!
ran=0
for _ in $(seq 1 600); do  # up to 60 s for start-up under Wine
  if ! kill -0 "$demo" 2>/dev/null; then break; fi
  if [ -f "$log" ] && grep -q "caching sound 'data/music/drive2.ogg'" "$log" && grep -q "^> gamepads: controller support started" "$log"; then
    ran=1
    sleep 1  # the frame loop runs meanwhile; the process must still be there after it
    kill -0 "$demo" 2>/dev/null || ran=0
    break
  fi
  sleep 0.1
done
kill "$demo" 2>/dev/null || true
wait "$demo" 2>/dev/null || true
[ $ran = 1 ] || { cat "$log" "$work/demo_terminal.txt" 2>/dev/null | tail -20 >&2; fail "the demo did not start and run from the unpacked folder"; }
if grep -q "FATAL" "$log"; then grep FATAL "$log" >&2; fail "the demo logged a fatal line"; fi
grep -q "caching bitmap 'gfx/ball.png' (48x48x32)" "$log" || fail "the demo's pictures were not read from its pak"
echo "package test ($target): the demo ran from the unpacked folder"

# 2. A module of its own, built against the package.
cmake -S "$root/tests/windows/module" -B "$work/module" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$target.cmake" \
  -DQuola_DIR="$pkg/lib/cmake/Quola" -DCMAKE_BUILD_TYPE=Release >"$work/module.txt" 2>&1 ||
  { cat "$work/module.txt" >&2; fail "the module does not configure against the package"; }
cmake --build "$work/module" >>"$work/module.txt" 2>&1 || { cat "$work/module.txt" >&2; fail "the module does not build"; }
game="$work/game"
mkdir -p "$game"
cp "$pkg"/quola.exe "$pkg"/*.dll "$game/"
module="$(find "$work/module" -name prog.dll | head -1)"
[ -n "$module" ] || fail "the module's build made no prog.dll"
cp "$module" "$game/prog.dll"
rc=0
(cd "$game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 "$wine_run" "$win_triple" quola.exe \
  >"$work/module_terminal.txt" 2>&1) || rc=$?
bytes=8
[ "$target" = i686 ] && bytes=4
grep -q "^frames=3 core_version=[0-9]* pointer_bytes=$bytes" "$game/module_frames.txt" 2>/dev/null ||
  { cat "$game"/logs/*.log "$work/module_terminal.txt" 2>/dev/null | tail -20 >&2; fail "the package's quola.exe did not run the module (exit $rc)"; }
[ $rc -eq 0 ] || fail "quola.exe ended with $rc after the module's Quit"
echo "package test ($target): a module built against the package ran: $(cat "$game/module_frames.txt")"

# 3. quola-run from the package, on a copy of the demo.
run_game="$work/run_game"
mkdir -p "$run_game"
cp "$pkg"/demo/prog.dll "$pkg"/demo/data.pak "$pkg"/demo/quola.ini "$run_game/"
[ -d "$pkg/demo/models" ] && cp -r "$pkg/demo/models" "$run_game/"
rc=0
(cd "$pkg" && QUOLA_DEMO_GL=0 SDL_AUDIODRIVER=dummy timeout 120 "$wine_run" "$win_triple" quola-run.exe \
  --headless --video software --frames 30 --capture-frames 30 --out "$run_game/shots" "$run_game" \
  >"$work/run_terminal.txt" 2>&1) || rc=$?
[ $rc -eq 0 ] && [ -s "$run_game/shots/frame_000030.png" ] ||
  { tail -20 "$work/run_terminal.txt" >&2; fail "the package's quola-run.exe did not run the demo (exit $rc)"; }
echo "package test ($target): the package's quola-run.exe ran the demo: $(grep -m1 'frames in' "$work/run_terminal.txt")"
