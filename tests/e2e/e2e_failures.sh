#!/usr/bin/env bash
# Discs made to fail, on a real X server: masks whose outline is finer than one request to the
# server can carry, up to the largest window at one-pixel detail, keep the player running with
# its outline; a menu file whose first line is wrong ends the player quietly, saying why on
# standard error.
source "$(dirname "$0")/lib.sh"
CHECKER=${2:?usage: $0 <path to vornelle> <path to checker_jpeg>}
start_x

# A disc whose window is $1 x $2 with a $3 x $4 checkerboard mask.
checker_disc() {
  local disc skin
  disc=$(copy_disc "checker-$1x$2-$3x$4")
  skin="$disc/Dane/Skin.vnls"
  { printf '\x01-1\x04%s\x04%s\x04\r\n' "$2" "$1"; tail -n +2 "$skin"; } >"$WORK/skin" && cp "$WORK/skin" "$skin"
  "$CHECKER" "$3" "$4" "$disc/Dane/Skin/TLO_Alpha.jpg" || fail "cannot write a $3x$4 mask"
  echo "$disc"
}

for case in "600 400 2048 2048" "8192 8192 8192 8192"; do
  set -- $case
  disc=$(checker_disc "$@")
  run_player "$disc"
  win=$(wait_window) || fail "$1x$2 window with a $3x$4 checkerboard mask: no window; log: $(cat "$WORK/player.log")"
  sleep 1
  kill -0 "$PLAYER_PID" 2>/dev/null || fail "$1x$2 window with a $3x$4 checkerboard mask: the player ended; log: $(cat "$WORK/player.log")"
  # The outline is set, and lies within the window.
  extents=$(xwininfo -id "$win" -shape | sed -n 's/^ *Window shape extents: *//p')
  [ -n "$extents" ] || fail "$1x$2 window: no outline"
  ew=${extents%%x*} rest=${extents#*x}; eh=${rest%%+*}
  [ "$ew" -le "$1" ] && [ "$eh" -le "$2" ] || fail "$1x$2 window: outline extents $extents"
  # Pointer over the window and a button: the player goes on.
  geometry "$win"
  xdotool mousemove $((WX + 72)) $((WY + 384)); sleep 0.3
  xdotool mousemove $((WX + 300)) $((WY + 200)); sleep 0.3
  kill -0 "$PLAYER_PID" 2>/dev/null || fail "$1x$2 window: the player ended under the pointer; log: $(cat "$WORK/player.log")"
  kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true
  grep -q "connection broke" "$WORK/player.log" && fail "$1x$2 window: $(cat "$WORK/player.log")"
  echo "$1x$2 window with a $3x$4 checkerboard mask ok ($extents)"
done

# First line "3.0 " (a trailing blank): no window and no box, one line on standard error.
disc=$(copy_disc version)
menu="$disc/Dane/Menu.vnlm"
{ printf '3.0 \r\n'; tail -n +2 "$menu"; } >"$WORK/menu" && cp "$WORK/menu" "$menu"
"$disc/vornelle" >"$WORK/out" 2>"$WORK/err" &
pid=$!
PIDS+=("$pid")
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "wrong first line: the player is still running"
[ -z "$(xdotool search --pid "$pid" 2>/dev/null)" ] || fail "wrong first line: a window was mapped"
said=$(grep '^vornelle: ' "$WORK/err" || true)
[ "$(printf '%s' "$said" | grep -c .)" = 1 ] || fail "wrong first line: standard error holds: $(cat "$WORK/err")"
case $said in
  *"$disc/Dane/Menu.vnlm"*'"3.0 "'*) ;;
  *) fail "wrong first line: the message names not the file and the line: $said" ;;
esac
echo "wrong first line ok: $said"
