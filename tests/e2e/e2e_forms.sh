#!/usr/bin/env bash
# The player's own windows on a real X server: the screenshot of "Galeria" opens centred at
# its picture's size plus the frame and fades out on a click; the copy of "Galeria" goes
# through the folder chooser (which Enter and Esc do not close), the confirmation and the
# closing message, and leaves the disc's wallpapers in the home folder, byte for byte.
source "$(dirname "$0")/lib.sh"
start_x

alive() {
  kill -0 "$PLAYER_PID" 2>/dev/null && viewable "$win"
}

disc=$(copy_disc)
run_player "$disc"
win=$(wait_window) || fail "no window mapped; log: $(cat "$WORK/player.log")"
wait_for 50 opaque "$win" || fail "main window did not fade in"
geometry "$win"
MX=$WX; MY=$WY
# The sample skin: tree at 34,78 with rows of 16 pixels; buttons of 56 x 56 at top 334, the
# screenshot button at left 112, the copy button at left 180.
row() { echo $((MY + 78 + 8 + 16 * $1)); }
select_galeria() {
  xdotool mousemove $((MX + 34 + 40)) "$(row 2)"; sleep 0.2
  xdotool click 1; sleep 0.3
}
press_button() {
  xdotool mousemove $((MX + $1 + 28)) $((MY + 334 + 28)); sleep 0.2
  xdotool click 1
}

# --- Screenshot ----------------------------------------------------------------------------
select_galeria
press_button 112
shot=$(wait_player_window 50 '^Screenshot' "$win") \
  || fail "no screenshot window; log: $(cat "$WORK/player.log")"
geometry "$shot"
# Zrzuty/galeria.jpg is 600 x 400; the frame adds 2 pixels on each side.
[ "${WW}x${WH}" = 604x404 ] || fail "screenshot window is ${WW}x${WH}, not 604x404"
[ "$WX,$WY" = 338,198 ] || fail "screenshot window at $WX,$WY, not centred at 338,198"
wait_for 50 opaque "$shot" || fail "screenshot window did not fade in"
# The picture itself, unscaled, inside a black frame.
for p in "100 100" "300 200" "500 300"; do
  set -- $p
  want=$(convert "$disc/Zrzuty/galeria.jpg" -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f')
  got=$(pixel $((WX + 2 + $1)) $((WY + 2 + $2)))
  near "$got" "$want" 16 || fail "screenshot pixel $1,$2 is $got, picture has $want"
done
near "$(pixel $((WX + 1)) $((WY + 1)))" "#000000" 8 || fail "frame is not black: $(pixel $((WX + 1)) $((WY + 1)))"
[ "$(window_at $((WX + 302)) $((WY + 202)))" = "$shot" ] || fail "screenshot window is not on top"
echo "screenshot shown"

# A click on the picture fades the window out (values between opaque and clear) and hides it.
xprop -spy -id "$shot" _NET_WM_WINDOW_OPACITY >"$WORK/shot-opacity.log" 2>/dev/null &
spy=$!
PIDS+=("$spy")
sleep 0.3
xdotool click 1
wait_for 50 hidden "$shot" \
  || fail "screenshot window still shown 5 s after a click"
sleep 0.2
kill "$spy" 2>/dev/null || true
fading=$(sed -n 's/.* = \([0-9]*\)$/\1/p' "$WORK/shot-opacity.log" \
  | awk -v o="$OPAQUE" '$1 > 0 && $1 < o' | wc -l)
[ "$fading" -ge 2 ] || fail "no fade out seen: $(tr '\n' ' ' <"$WORK/shot-opacity.log")"
alive || fail "main window gone after the screenshot"
echo "screenshot closed"

# The screenshot of "O płycie" is a metafile (Zrzuty/plyta.emf, 400 x 280 at 96 dpi): drawn by the
# metafile module in a child of the player, shown in the same window.
xdotool mousemove $((MX + 34 + 40)) "$(row 3)"; sleep 0.2
xdotool click 1; sleep 0.3
press_button 112
shot=$(wait_player_window 50 '^Screenshot' "$win") \
  || fail "no screenshot window for the metafile; log: $(cat "$WORK/player.log")"
geometry "$shot"
[ "${WW}x${WH}" = 404x284 ] || fail "metafile screenshot window is ${WW}x${WH}, not 404x284; log: $(cat "$WORK/player.log")"
wait_for 50 opaque "$shot" || fail "metafile screenshot window did not fade in"
sleep 0.3
xdotool mousemove $((WX + 202)) $((WY + 142)); sleep 0.2
xdotool click 1
wait_for 50 hidden "$shot" || fail "metafile screenshot window still shown 5 s after a click"
alive || fail "main window gone after the metafile screenshot"
echo "metafile screenshot shown and closed"

# --- Copy to disk --------------------------------------------------------------------------
# The chooser opens on the home folder, a fresh empty one here.
[ -z "$(ls -A "$HOME")" ] || fail "home folder is not empty before the copy"
select_galeria
press_button 180
chooser=$(wait_player_window 50 '^Kopiuj na dysk' "$win") \
  || fail "no folder chooser; log: $(cat "$WORK/player.log")"
geometry "$chooser"
[ "${WW}x${WH}" = 326x412 ] || fail "chooser is ${WW}x${WH}, not 326x412"
cx=$WX; cy=$WY
frame_centred "$chooser" || fail "chooser at $cx,$cy is not centred by its frame"
wait_for 50 opaque "$chooser" || fail "chooser did not fade in"
# Neither button is the default or cancel button: Enter and Esc leave the chooser open.
xdotool windowfocus --sync "$chooser" 2>/dev/null || true
for key in Return KP_Enter Escape; do
  xdotool key "$key"
  sleep 0.5
  viewable "$chooser" || fail "$key closed the folder chooser"
done
[ -z "$(player_window '^Vornelle 3$' "$win")" ] || fail "a message box opened after Enter in the chooser"
echo "chooser stays on Enter and Esc"

# OK (at 165,381, 75 x 25): the question, whose Yes is the default button.
xdotool mousemove $((cx + 165 + 37)) $((cy + 381 + 12)); sleep 0.2
xdotool click 1
wait_for 50 hidden "$chooser" \
  || fail "chooser still shown after OK"
question=$(wait_player_window 50 '^Vornelle 3$' "$win") \
  || fail "no confirmation after OK; log: $(cat "$WORK/player.log")"
[ -z "$(ls -A "$HOME")" ] || fail "something was copied before the confirmation"
xdotool windowfocus --sync "$question" 2>/dev/null || true
sleep 0.2
xdotool key Return
wait_for 50 hidden "$question" \
  || fail "confirmation still shown after Enter"

# The closing message is another box with the program's caption.
done_box=$(wait_player_window 150 '^Vornelle 3$' "$win" "$question") \
  || fail "no message after the copy; log: $(cat "$WORK/player.log")"
xdotool windowfocus --sync "$done_box" 2>/dev/null || true
sleep 0.2
xdotool key Return
wait_for 50 hidden "$done_box" \
  || fail "closing message still shown after Enter"
alive || fail "main window gone after the copy"

# The folder itself arrives inside the chosen one, with the same files.
src="$disc/Galeria/Tapety"
dst="$HOME/Tapety"
[ -d "$dst" ] || fail "no $dst after the copy; home has: $(ls -A "$HOME")"
[ "$(cd "$src" && find . | LC_ALL=C sort)" = "$(cd "$dst" && find . | LC_ALL=C sort)" ] \
  || fail "copied files differ: $(diff <(cd "$src" && find . | LC_ALL=C sort) <(cd "$dst" && find . | LC_ALL=C sort))"
[ -f "$dst/Zachód słońca.jpg" ] || fail "Zachód słońca.jpg missing from the copy"
n=0
while IFS= read -r -d '' f; do
  cmp -s "$src/$f" "$dst/$f" || fail "$f differs from the disc's"
  n=$((n + 1))
done < <(cd "$src" && find . -type f -print0)
[ "$n" -ge 4 ] || fail "only $n files compared"
echo "copy ok ($n files)"

# --- The copy's own windows, centred on the desktop -----------------------------------------
# The same copy again: the progress window and its question about the first file that
# exists already, each centred by its outer frame; Anuluj ends the copy.
select_galeria
press_button 180
chooser=$(wait_player_window 50 '^Kopiuj na dysk' "$win") || fail "no folder chooser the second time"
wait_for 50 opaque "$chooser" || fail "chooser did not fade in the second time"
geometry "$chooser"
xdotool mousemove $((WX + 165 + 37)) $((WY + 381 + 12)); sleep 0.2
xdotool click 1
question=$(wait_player_window 50 '^Vornelle 3$' "$win") || fail "no confirmation the second time"
xdotool windowfocus --sync "$question" 2>/dev/null || true
sleep 0.2
xdotool key Return
progress=$(wait_player_window 50 '^Skopiuj plik' "$win") || fail "no progress window"
exists=$(wait_player_window 50 '^Vornelle 3$' "$win" "$question") || fail "no question about the existing file"
sleep 0.5
frame_centred "$progress" || fail "the copy's progress window is not centred"
frame_centred "$exists" || fail "the question about an existing file is not centred"
xdotool windowfocus --sync "$exists" 2>/dev/null || true
sleep 0.2
xdotool key Escape
failed_box=$(wait_player_window 100 '^Vornelle 3$' "$win") || fail "no message after the cancelled copy"
xdotool windowfocus --sync "$failed_box" 2>/dev/null || true
sleep 0.2
xdotool key Return
wait_for 50 hidden "$failed_box" || fail "message still shown after Enter"
alive || fail "main window gone after the cancelled copy"
echo "copy windows centred"
