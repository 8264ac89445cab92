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

# Each case: window width and height, mask width and height, and whether the outline is the
# mask's own (it fits one ordinary request of about 32,000 rectangles) or made coarser.
for case in "510 128 510 128 exact" "514 128 514 128 coarse" "600 400 2048 2048 coarse" \
            "8192 8192 8192 8192 coarse"; do
  set -- $case
  what="$1x$2 window with a $3x$4 checkerboard mask"
  disc=$(checker_disc "$@")
  run_player "$disc"
  win=$(wait_window) || fail "$what: no window; log: $(cat "$WORK/player.log")"
  sleep 1
  kill -0 "$PLAYER_PID" 2>/dev/null || fail "$what: the player ended; log: $(cat "$WORK/player.log")"
  # The outline reaches every edge of the window: a checkerboard has opaque pixels on each.
  extents=$(xwininfo -id "$win" -shape | sed -n 's/^ *Window shape extents: *//p')
  [ "$extents" = "$1x$2+0+0" ] || fail "$what: outline extents '$extents'"
  geometry "$win"
  # A point on the screen inside the window (the largest window overhangs the screen).
  px=$(( WX > 0 ? WX + 101 : 101 )); py=$(( WY > 0 ? WY + 100 : 100 ))
  [ "$(window_at "$px" "$py")" = "$win" ] || fail "$what: an opaque point is not the window's"
  if [ "$5" = exact ]; then
    # One pixel to the left lies a transparent one.
    [ "$(window_at $((px - 1)) "$py")" != "$win" ] || fail "$what: a transparent point belongs to the window"
  fi
  kill -0 "$PLAYER_PID" 2>/dev/null || fail "$what: the player ended under the pointer; log: $(cat "$WORK/player.log")"
  kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true
  grep -q "connection broke" "$WORK/player.log" && fail "$what: $(cat "$WORK/player.log")"
  echo "$what ok ($5)"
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
