#!/usr/bin/env bash
# The real player on the sample disc: one window of the skin's size, centred, shaped by its
# mask; a folder without a menu file maps no window and ends at once.
source "$(dirname "$0")/lib.sh"
start_x

disc=$(copy_disc)
# The sample disc's second skin: the window's outline from its mask (corner -1).
skin="$disc/Dane/Skin.vnls"
{ printf '\x01-1\x04420\x04640\x04\r\n'; tail -n +2 "$skin"; } >"$WORK/skin" && cp "$WORK/skin" "$skin"
run_player "$disc"
win=$(wait_window) || fail "no window mapped; log: $(cat "$WORK/player.log")"
sleep 1
geometry "$win"
[ "$WW" = 640 ] && [ "$WH" = 420 ] || fail "window is ${WW}x${WH}, not 640x420"
[ "$WX" = 320 ] && [ "$WY" = 190 ] || fail "window at $WX,$WY, not centred"
count=$(xdotool search --onlyvisible --pid "$PLAYER_PID" | wc -l)
[ "$count" = 1 ] || fail "$count windows mapped"

# The mask's outline clips the window: X finds the desktop at the cut-away corner and below
# the wave of the bottom edge, and the player inside the outline.
xwininfo -id "$win" -shape | grep -q "Window shape extents:  628x404+6+2" \
  || fail "no outline: $(xwininfo -id "$win" -shape | grep -i extents)"
for p in "2 2" "636 3" "320 418" "3 200"; do
  set -- $p
  [ "$(window_at $((WX + $1)) $((WY + $2)))" != "$win" ] || fail "point $1,$2 outside the mask belongs to the window"
done
[ "$(window_at $((WX + 320)) $((WY + 200)))" = "$win" ] || fail "point inside the mask is not the window's"
echo "window ok"

# The music plays from a decoder process of the player's own; the player's process maps no
# music decoder (the sound server's client library may bring the sound file library along).
decoder=$(player_child vornelle-decode)
[ -n "$decoder" ] || fail "no decoder process started for the music; log: $(cat "$WORK/player.log")"
if grep -E '/lib(modplug|fluidsynth|SDL2_mixer|instpatch|vorbisfile|opusfile)[^/]*$' "/proc/$PLAYER_PID/maps"; then
  fail "the player maps a music decoder"
fi
echo "music decoder ok"

# Hover and press on a button change its picture on screen (first button at 44,334).
bx=$((WX + 44 + 28)); by=$((WY + 334 + 50))
normal=$(pixel "$bx" "$by")
xdotool mousemove "$bx" "$by"; sleep 0.4
hover=$(pixel "$bx" "$by")
[ "$hover" != "$normal" ] || fail "hover picture not shown ($hover)"
xdotool mousedown 1; sleep 0.3
pressed=$(pixel "$bx" "$by")
[ "$pressed" != "$hover" ] || fail "click picture not shown ($pressed)"
# Dragged off while pressed: the normal picture; released outside: the command still runs
# and the hover picture stays until the pointer next leaves the button.
xdotool mousemove $((WX + 600)) $((WY + 200)); sleep 0.3
off=$(pixel "$bx" "$by")
[ "$off" = "$normal" ] || fail "pressed button dragged off shows $off, not its normal picture $normal"
xdotool mouseup 1; sleep 0.4
released=$(pixel "$bx" "$by")
[ "$released" = "$hover" ] || fail "release outside shows $released, not the hover picture $hover"
echo "button pictures ok"

# No menu file: nothing is mapped and the program ends.
empty="$WORK/empty"
mkdir -p "$empty"
cp "$disc/vornelle" "$empty/"
"$empty/vornelle" >/dev/null 2>&1 &
pid=$!
PIDS+=("$pid")
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "player without a menu file is still running"
[ -z "$(xdotool search --pid "$pid" 2>/dev/null)" ] || fail "player without a menu file mapped a window"
echo "empty folder ok"
