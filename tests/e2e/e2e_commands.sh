#!/usr/bin/env bash
# The player's commands on a real window: the tree's popup opens on a right click and closes
# on Escape; the bare background drags the window (no window manager runs, so the player moves
# itself), the title does not; a double click on a program item runs it with its folder; the
# close button ends the program.
source "$(dirname "$0")/lib.sh"
start_x

# Viewable override-redirect windows of a process (popups).
popups() {
  local n=0 w
  for w in $(xdotool search --pid "$1" 2>/dev/null || true); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" && n=$((n + 1))
  done
  echo "$n"
}

# Presses the left button at a screen point, moves by (dx, dy) in steps, releases.
drag() {
  local x=$1 y=$2 dx=$3 dy=$4 i
  xdotool mousemove "$x" "$y"; sleep 0.2
  xdotool mousedown 1; sleep 0.2
  for i in 1 2 3 4 5; do
    xdotool mousemove $((x + dx * i / 5)) $((y + dy * i / 5)); sleep 0.1
  done
  xdotool mouseup 1; sleep 0.3
}

disc=$(copy_disc)
note="$HOME/vornelle-powitanie.txt"
rm -f "$note"
run_player "$disc"
win=$(wait_window) || fail "no window mapped; log: $(cat "$WORK/player.log")"
sleep 1
geometry "$win"
# Layout of the sample skin (demo/src/skin.txt): tree at 34,78 with rows of 16 pixels;
# title box 44,24 500x34; close button 586,22 28x28; bare background left of the tree.
row() { echo $((WY + 78 + 8 + 16 * $1)); }

# Right click on an item: a popup window appears at the pointer; Escape closes it.
[ "$(popups "$PLAYER_PID")" = 0 ] || fail "a popup is open before any click"
xdotool mousemove $((WX + 34 + 40)) "$(row 0)"; sleep 0.2
xdotool click 3
popups_are() { [ "$(popups "$PLAYER_PID")" = "$1" ]; }
wait_for 30 popups_are 1 || fail "no popup after a right click"
xdotool key Escape
wait_for 30 popups_are 0 || fail "popup still open after Escape"
# Below the last row there is no item: no popup.
xdotool mousemove $((WX + 34 + 40)) $((WY + 78 + 220)); sleep 0.2
xdotool click 3; sleep 0.5
[ "$(popups "$PLAYER_PID")" = 0 ] || fail "popup opened below the last row"
echo "popup ok"

# The bare background drags the window by the pointer's distance.
x0=$WX; y0=$WY
drag $((WX + 20)) $((WY + 200)) 100 50
geometry "$win"
[ "$WX" = $((x0 + 100)) ] && [ "$WY" = $((y0 + 50)) ] \
  || fail "background drag moved the window from $x0,$y0 to $WX,$WY, not by 100,50"
# The title and a right press on the background do not drag.
x0=$WX; y0=$WY
drag $((WX + 200)) $((WY + 40)) 60 30
geometry "$win"
[ "$WX,$WY" = "$x0,$y0" ] || fail "a press on the title moved the window to $WX,$WY"
xdotool mousemove $((WX + 20)) $((WY + 200)); sleep 0.2
xdotool mousedown 3; sleep 0.2; xdotool mousemove $((WX + 80)) $((WY + 240)); sleep 0.2; xdotool mouseup 3; sleep 0.3
geometry "$win"
[ "$WX,$WY" = "$x0,$y0" ] || fail "a right press on the background moved the window to $WX,$WY"
echo "drag ok"

# Expand "Programy" with the keyboard, then double-click "Powitanie" on its caption: its
# script writes a note naming the folder it was given.
xdotool mousemove $((WX + 34 + 40)) "$(row 0)"; sleep 0.2
xdotool click 1; sleep 0.3
xdotool key Right; sleep 0.3
xdotool mousemove $((WX + 34 + 60)) "$(row 1)"; sleep 0.2
xdotool click --repeat 2 --delay 80 1
wait_for 100 test -s "$note" || fail "Powitanie did not run; log: $(cat "$WORK/player.log")"
grep -qF "z folderu: $disc/Programy/Powitanie/" "$note" || fail "wrong folder given: $(cat "$note")"
echo "run ok"

# The close button ends the program.
kill -0 "$PLAYER_PID" 2>/dev/null || fail "player ended early"
xdotool mousemove $((WX + 586 + 14)) $((WY + 22 + 14)); sleep 0.3
xdotool click 1
wait_for 100 bash -c "! kill -0 $PLAYER_PID 2>/dev/null" || fail "player still running after the close button"
wait "$PLAYER_PID" 2>/dev/null && status=0 || status=$?
[ "$status" = 0 ] || fail "player exited with status $status"
echo "close ok"
