#!/usr/bin/env bash
# Runs the demo game under quola-run in a private copy of its folder.
#   run_demo.sh golden QUOLA_RUN DEMO_DIR GOLDEN_DIR MODE KEYS [TOLERANCE [WINDOW_SIZE [SCALE_MODE]]]
#   run_demo.sh network QUOLA_RUN DEMO_DIR
# MODE is software or opengl. WINDOW_SIZE (WxH) opens the window at that size, the frame
# scaled into it by SCALE_MODE (integer or fit): the goldens stay the game's own frames.
# Set QUOLA_REGENERATE_GOLDEN=1 to rewrite the goldens.
# QUOLA_RUN_EMULATOR, when set, is the command QUOLA_RUN is started through (Wine for
# a Windows build).
set -euo pipefail
what=$1 demo=$3
read -r -a runner <<<"${QUOLA_RUN_EMULATOR:-}"
runner+=("$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_demo() { # into $1
  mkdir -p "$1"
  cp "$demo/prog.dll" "$demo/data.pak" "$demo/quola.ini" "$1/"
  cp -r "$demo/models" "$1/"
}
case "$what" in
golden)
  golden=$4 mode=$5 keys=$6 tolerance=${7:-0} window=()
  copy_demo "$work/game"
  [ -n "${8:-}" ] && window=(--window-size "$8")
  [ -n "${9:-}" ] && printf 'scale_mode %s\n' "$9" >> "$work/game/quola.ini"
  video=software
  [ "$mode" = opengl ] && video=auto
  if [ "${QUOLA_REGENERATE_GOLDEN:-0}" = 1 ]; then
    mkdir -p "$golden"
    QUOLA_DEMO_GL=$([ "$mode" = opengl ] && echo 1 || echo 0) "${runner[@]}" --headless --video "$video" --frames 300 \
      --frame-time 16 --input "$keys" --capture-frames 1,60,150,300 --out "$golden" "$work/game"
    exit 0
  fi
  QUOLA_DEMO_GL=$([ "$mode" = opengl ] && echo 1 || echo 0) "${runner[@]}" --headless --video "$video" --frames 300 \
    --frame-time 16 --input "$keys" --golden "$golden" --tolerance "$tolerance" ${window[@]+"${window[@]}"} "$work/game"
  if [ -n "${8:-}" ]; then
    grep -q "> window $8 (asked for by the driver" "$work"/game/logs/quo_*.log || { echo "the window was not $8"; exit 1; }
  fi
  if [ "$mode" = opengl ]; then
    grep -q "<= GL init ok" "$work"/game/logs/quo_*.log || { echo "the demo did not run on OpenGL"; exit 1; }
  fi
  ;;
network)
  copy_demo "$work/host"
  copy_demo "$work/guest"
  # A port of this run's own, so parallel runs on one machine do not meet.
  port=$(( 20000 + $$ % 30000 ))
  export QUOLA_DEMO_PORT=$port
  printf '5 tap H\n' > "$work/host.txt"
  # The guest joins a second after it started, when the host has long been listening.
  printf '60 tap J\n' > "$work/guest.txt"
  "${runner[@]}" --headless --video software --frames 300 --input "$work/host.txt" "$work/host" > "$work/host.out" &
  host_pid=$!
  "${runner[@]}" --headless --video software --frames 150 --input "$work/guest.txt" "$work/guest" > "$work/guest.out"
  wait "$host_pid"
  grep -q "demo: hosting on port $port: ok" "$work"/host/logs/quo_*.log
  grep -q "demo: joining 127.0.0.1:$port: ok" "$work"/guest/logs/quo_*.log
  grep -q "demo: a player joined" "$work"/host/logs/quo_*.log || { echo "the guest never joined"; cat "$work"/host/logs/quo_*.log; exit 1; }
  ;;
*)
  echo "usage: run_demo.sh golden|network ..." >&2
  exit 2
  ;;
esac
