#!/usr/bin/env bash
# The player as a desktop user meets it: the first drag after start moves the window exactly
# by the pointer's movement (a fresh start each time, repeated to catch a timing fault); the
# menu key and Shift+F10 open the tree's popup under the selected row; a right press on the
# background released over the link button opens the link once; the keyboard alone reaches
# and presses the buttons.
source "$(dirname "$0")/lib.sh"
start_x

disc=$(copy_disc)
# The desktop's opener is replaced by one that writes down what it was asked to open.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$*" >>"$WORK/opened.log"
EOF
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"
opened() { [ -f "$WORK/opened.log" ] && wc -l <"$WORK/opened.log" || echo 0; }

stop_player() {
  kill "$PLAYER_PID" 2>/dev/null || true
  wait "$PLAYER_PID" 2>/dev/null || true
}

# Starts the player and waits for its window, settled where it was placed; sets win and
# the geometry.
start_player() {
  run_player "$disc"
  win=$(wait_window) || fail "no window mapped; log: $(cat "$WORK/player.log")"
  local last="" now
  for _ in $(seq 1 30); do
    geometry "$win"; now="$WX,$WY"
    [ "$now" = "$last" ] && break
    last=$now; sleep 0.1
  done
}

# Viewable override-redirect windows of the player (popups), one id a line.
popup_windows() {
  local w
  for w in $(xdotool search --pid "$PLAYER_PID" 2>/dev/null || true); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" && echo "$w"
  done
  return 0
}
one_popup() { [ "$(popup_windows | wc -l)" = 1 ]; }
no_popup() { [ "$(popup_windows | wc -l)" = 0 ]; }

# --- The first drag after start ------------------------------------------------------------
runs=${VORNELLE_E2E_DRAGS:-20}
for run in $(seq 1 "$runs"); do
  start_player
  x0=$WX; y0=$WY
  px=$((WX + 20)); py=$((WY + 200))
  xdotool mousemove "$px" "$py"; sleep 0.2
  xdotool mousedown 1; sleep 0.2
  for i in 1 2 3 4 5; do
    xdotool mousemove $((px - 40 * i / 5)) $((py - 20 * i / 5)); sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1; sleep 0.3
  geometry "$win"
  [ "$WX,$WY" = "$((x0 - 40)),$((y0 - 20))" ] \
    || fail "run $run: the first drag by -40,-20 moved the window from $x0,$y0 to $WX,$WY"
  stop_player
done
echo "first drag ok ($runs fresh starts)"

# --- The popup from the keyboard ------------------------------------------------------------
start_player
# The sample skin: tree at 34,78 with rows of 16 pixels.
row_top() { echo $((WY + 78 + 16 * $1)); }
xdotool mousemove $((WX + 34 + 40)) $(($(row_top 0) + 8)); sleep 0.2
xdotool click 1; sleep 0.3
# The pointer goes away from the row, so the popup cannot be placed by it.
xdotool mousemove $((WX + 600)) $((WY + 380)); sleep 0.2
tx=$((WX + 34)); top=$(row_top 1)
for keys in Menu shift+F10; do
  xdotool key "$keys"
  wait_for 30 one_popup || fail "no popup after $keys"
  geometry "$(popup_windows | head -n1)"
  # Under the first row, by its caption: not at the pointer nor in a corner of the screen.
  [ "$WY" -ge $((top - 4)) ] && [ "$WY" -le $((top + 4)) ] && [ "$WX" -ge "$tx" ] && [ "$WX" -le $((tx + 60)) ] \
    || fail "$keys: popup at $WX,$WY, not under the row at $tx,$top"
  xdotool key Escape
  wait_for 30 no_popup || fail "popup still open after Escape"
done
geometry "$win"
echo "keyboard popup ok"

# --- A right press released over the link button ------------------------------------------
# "Strona" (link) at 316,334, 56 x 56; bare background left of the tree.
before=$(opened)
xdotool mousemove $((WX + 20)) $((WY + 200)); sleep 0.2
xdotool mousedown 3; sleep 0.2
xdotool mousemove $((WX + 200)) $((WY + 300)); sleep 0.1
xdotool mousemove $((WX + 316 + 28)) $((WY + 334 + 28)); sleep 0.3
xdotool mouseup 3
link_opened() { [ "$(opened)" -gt "$before" ]; }
wait_for 50 link_opened || fail "a right release over the link button opened nothing"
sleep 1
[ "$(opened)" = $((before + 1)) ] || fail "the link opened $(( $(opened) - before )) times: $(cat "$WORK/opened.log")"
grep -q "www.example.org" "$WORK/opened.log" || fail "opened something else: $(cat "$WORK/opened.log")"
echo "right release over the link ok"

# --- Pictures follow the pointer while the right button is held -----------------------------
# Pressed on the background, the pointer held down crosses "Muzyka" (384,334): its hover
# picture comes on, then its normal picture again as the pointer goes on to the background.
mx=$((WX + 384 + 28)); my=$((WY + 334 + 50))
normal=$(pixel "$mx" "$my")
xdotool mousemove $((WX + 20)) $((WY + 200)); sleep 0.2
xdotool mousedown 3; sleep 0.2
xdotool mousemove "$mx" "$my"; sleep 0.4
held_over=$(pixel "$mx" "$my")
xdotool mousemove $((WX + 20)) $((WY + 380)); sleep 0.4
held_off=$(pixel "$mx" "$my")
xdotool mouseup 3; sleep 0.3
[ "$held_over" != "$normal" ] || fail "no hover picture while the right button is held over a button"
[ "$held_off" = "$normal" ] || fail "the hover picture stayed ($held_off) after the held pointer left the button"
echo "pictures follow the held pointer ok"

# --- The keyboard alone ----------------------------------------------------------------------
# A click on the tree gives it the focus; Tab goes on through the pane and the buttons in
# the order of their places, the seventh button of the bottom row being "Informacje";
# Enter on it opens the about window, centred on the desktop by its outer frame.
xdotool mousemove $((WX + 34 + 40)) $(($(row_top 0) + 8)); sleep 0.2
xdotool click 1; sleep 0.3
for _ in 1 2 3 4 5 6 7 8; do xdotool key Tab; sleep 0.05; done
xdotool key Return
about_window() { xdotool search --all --onlyvisible --pid "$PLAYER_PID" --name '^Vornelle 3$' 2>/dev/null | grep -vx "$win" | head -n1; }
about_open() { [ -n "$(about_window)" ]; }
wait_for 50 about_open || fail "Tab to the about button and Enter opened no about window"
about=$(about_window)
sleep 0.5
frame_centred "$about" || fail "about window not centred by its frame"
# The about window belongs to the main window: a window manager that minimises it anyway
# minimises the main window with it, so no disabled main window is left in view.
xprop -id "$about" WM_TRANSIENT_FOR | grep -q "window id # 0x" \
  || fail "the about window is not the main window's: $(xprop -id "$about" WM_TRANSIENT_FOR)"
if [ -n "$WM" ]; then
  xdotool windowminimize "$about"
  main_hidden() { ! xwininfo -id "$win" | grep -q IsViewable; }
  wait_for 30 main_hidden || fail "the about window minimised alone, the disabled main window stayed"
fi
echo "keyboard to the about window ok"
stop_player
