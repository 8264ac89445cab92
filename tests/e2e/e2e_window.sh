#!/usr/bin/env bash
# The real player on the sample disc: one window of the skin's size, centred, shaped by its
# mask; a folder without a menu file maps no window and ends at once.
source "$(dirname "$0")/lib.sh"
start_x

disc=$(copy_disc)
run_player "$disc"
win=$(wait_window) || fail "no window mapped; log: $(cat "$WORK/player.log")"
sleep 1
geometry "$win"
[ "$WW" = 640 ] && [ "$WH" = 420 ] || fail "window is ${WW}x${WH}, not 640x420"
[ "$WX" = 320 ] && [ "$WY" = 190 ] || fail "window at $WX,$WY, not centred"
count=$(xdotool search --onlyvisible --pid "$PLAYER_PID" | wc -l)
[ "$count" = 1 ] || fail "$count windows mapped"

# Outside the mask (the top-left corner) the desktop shows through; inside, the skin.
corner=$(pixel $((WX + 2)) $((WY + 2)))
[ "$corner" = "#00ff00" ] || fail "pixel outside the mask is $corner, not the desktop"
inside=$(pixel $((WX + 320)) $((WY + 66)))
[ "$inside" != "#00ff00" ] || fail "pixel inside the mask shows the desktop"
echo "window ok"

# Hover and press on a button change its picture on screen (first button at 44,334).
bx=$((WX + 44 + 28)); by=$((WY + 334 + 50))
normal=$(pixel "$bx" "$by")
xdotool mousemove "$bx" "$by"; sleep 0.4
hover=$(pixel "$bx" "$by")
[ "$hover" != "$normal" ] || fail "hover picture not shown ($hover)"
xdotool mousedown 1; sleep 0.3
pressed=$(pixel "$bx" "$by")
[ "$pressed" != "$hover" ] || fail "click picture not shown ($pressed)"
xdotool mousemove $((WX + 600)) $((WY + 200)); sleep 0.2
xdotool mouseup 1; sleep 0.4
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
