#!/bin/sh
# Synthesises the demo's sounds with sox and encodes the music segments with oggenc.
# usage: make_sounds.sh DATA-DIR
set -eu
data=$1
mkdir -p "$data/snd" "$data/music"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# -R: the same bytes at every build (fixed dither seeds), so a rebuilt pak changes
# only the members whose sources changed.
# Effects: short tones, 16-bit mono WAV.
sox -q -R -n -r 44100 -b 16 -c 1 "$data/snd/beep.wav" synth 0.12 sine 880 fade 0 0.12 0.08 vol 0.6
sox -q -R -n -r 44100 -b 16 -c 1 "$data/snd/low.wav" synth 0.25 square 220 fade 0 0.25 0.2 vol 0.3
sox -q -R -n -r 44100 -b 16 -c 1 "$data/snd/chirp.wav" synth 0.3 sine 300-1800 fade 0 0.3 0.1 vol 0.5
# Music: two play lists of 2-second stereo segments at the mixer rate, streamed.
seg() { # name, chord notes...
  name=$1; shift
  sox -q -R -n -r 44100 -b 16 -c 2 "$tmp/$name.wav" synth 2 "$@" fade 0.05 2 0.05 vol 0.25
  oggenc -Q -q 3 -o "$data/music/$name.ogg" "$tmp/$name.wav"
}
seg calm1 sine 220 sine 277.18
seg calm2 sine 196 sine 246.94
seg drive1 triangle 330 triangle 415.3
seg drive2 triangle 294 triangle 370
printf 'music/calm1.ogg\nmusic/calm2.ogg\n' > "$data/music/calm.qpl"
printf 'music/drive1.ogg\nmusic/drive2.ogg\n' > "$data/music/drive.qpl"
