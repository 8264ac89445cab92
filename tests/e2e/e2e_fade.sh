#!/usr/bin/env bash
# The main window fades in when it is first shown and fades out when it closes, seen through
# a compositor. The disc's skin gets Corner 30 (a rounded outline, fade step 25: eleven values
# of about 10 ms each, so the whole fade takes little more than a tenth of a second).
#
# Catching the fade: a screenshot takes about as long as the fade, so the player is frozen
# instead. The script polls for the player's window, stops the process (SIGSTOP) as soon as
# the window exists, and reads _NET_WM_WINDOW_OPACITY: while it lies strictly between 0 and
# opaque, the frozen frame on screen is the window blended with what lies behind it (a
# full-screen green picture), and the compositor keeps showing it for as long as we look.
# Then xprop -spy is attached, the player continued, and every later value is logged: the
# values must rise to opaque, and the last screenshot must show the skin's own colour. A stop
# that came too early (opacity still 0) lets the player run a moment and stops it again; one
# that came too late (already opaque) starts a fresh player, a bounded number of times.
# Closing through the close button then logs the falling values before the window goes.
source "$(dirname "$0")/lib.sh"
start_x
require xcompmgr:xcompmgr

xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
PIDS+=($!)
sleep 0.5
kill -0 "${PIDS[-1]}" 2>/dev/null || fail "compositor did not start: $(cat "$WORK/xcompmgr.log")"

# A green backdrop over the whole screen.
convert -size 1280x800 xc:'#00ff00' "$WORK/green.png"
display -immutable -geometry +0+0 "$WORK/green.png" &
PIDS+=($!)
for _ in $(seq 1 100); do [ "$(pixel 640 400)" = "#00ff00" ] && break; sleep 0.1; done
[ "$(pixel 640 400)" = "#00ff00" ] || fail "no green backdrop: $(pixel 640 400)"

disc=$(copy_disc)
skin="$disc/Dane/Skin.vnls"
{ printf '\x0130\x04420\x04640\x04\r\n'; tail -n +2 "$skin"; } >"$WORK/skin" && cp "$WORK/skin" "$skin"

# Whether colour $2 lies between colours $1 and $3 in every channel (with a small margin)
# and differs from both ends.
between() {
  local a=$1 m=$2 b=$3 i
  for i in 1 3 5; do
    local x=$((16#${a:$i:2})) y=$((16#${m:$i:2})) z=$((16#${b:$i:2}))
    local lo=$(( x < z ? x : z )) hi=$(( x > z ? x : z ))
    [ "$y" -ge $((lo - 8)) ] && [ "$y" -le $((hi + 8)) ] || return 1
  done
  ! near "$m" "$a" 8 && ! near "$m" "$b" 8
}

caught=""
for attempt in 1 2 3 4 5 6 7 8; do
  run_player "$disc"
  win=""
  for _ in $(seq 1 2000); do
    win=$(xdotool search --all --pid "$PLAYER_PID" --name '^Vornelle 3$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    kill -0 "$PLAYER_PID" 2>/dev/null || fail "player ended; log: $(cat "$WORK/player.log")"
  done
  [ -n "$win" ] || fail "no window created"
  kill -STOP "$PLAYER_PID"
  # Too early: let it run a little, up to a bounded number of times.
  for _ in $(seq 1 50); do
    v=$(opacity "$win")
    [ "$v" = 0 ] || break
    kill -CONT "$PLAYER_PID"; sleep 0.005; kill -STOP "$PLAYER_PID"
  done
  # Near the end of the fade the blend is too close to the final colour to tell apart.
  if [ "$v" -gt 0 ] && [ "$v" -le $((200 * 16843009)) ] && xwininfo -id "$win" | grep -q "IsViewable"; then
    caught=$v
    break
  fi
  echo "attempt $attempt: stopped at opacity $v, trying again"
  kill -CONT "$PLAYER_PID"; kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true
done
[ -n "$caught" ] || fail "never caught the window mid-fade"

geometry "$win"
[ "$WW" = 640 ] && [ "$WH" = 420 ] || fail "window is ${WW}x${WH}"
px=$((WX + 20)); py=$((WY + 200))
sleep 0.3 # the compositor shows the frozen frame
mid=$(pixel "$px" "$py")
xprop -spy -id "$win" _NET_WM_WINDOW_OPACITY >"$WORK/spy.log" 2>/dev/null &
spy=$!
PIDS+=("$spy")
sleep 0.3
kill -CONT "$PLAYER_PID"
for _ in $(seq 1 50); do [ "$(opacity "$win")" = "$OPAQUE" ] && break; sleep 0.1; done
sleep 0.5
final=$(pixel "$px" "$py")
[ "$(opacity "$win")" = "$OPAQUE" ] || fail "window did not end opaque: $(opacity "$win")"
near "$final" "#00ff00" 40 && fail "final pixel $final still shows the green behind the window"
between "#00ff00" "$mid" "$final" || fail "mid-fade pixel $mid (opacity $caught) is not a blend of #00ff00 and $final"
# The blend follows the opacity: the green channel is near green·(1 − a) + final·a.
g_mid=$((16#${mid:3:2})); g_fin=$((16#${final:3:2}))
expect=$(( 255 - (255 - g_fin) * (caught / 16777216) / 256 ))
[ $(( g_mid > expect ? g_mid - expect : expect - g_mid )) -le 24 ] \
  || fail "mid-fade green $g_mid, expected about $expect at opacity $caught"
values=$(sed -n 's/.* = \([0-9]*\)$/\1/p' "$WORK/spy.log" | tr '\n' ' ')
last=$(echo "$values" | awk '{ print $NF }')
[ "$last" = "$OPAQUE" ] || fail "fade in did not end at opaque: $values"
rising=$(echo "$values" | awk -v c="$caught" -v o="$OPAQUE" '{ n = 0; p = c; for (i = 1; i <= NF; i++) { if ($i < p) { print "down"; exit } if ($i > c && $i < o) n++; p = $i } print n }')
[ "$rising" != down ] || fail "opacity fell while fading in: $values"
echo "fade in ok: stopped at $caught, pixel $mid, then $values-> $final"
kill "$spy" 2>/dev/null || true

# A click on the title runs nothing and comes from no other window of the program: the window
# stays opaque (no new fade from 0). Without a window manager this click is also what first
# activates the window. Checked here, reported at the end.
xprop -spy -id "$win" _NET_WM_WINDOW_OPACITY >"$WORK/spy-click.log" 2>/dev/null &
spy=$!
PIDS+=("$spy")
sleep 0.3
xdotool mousemove $((WX + 200)) $((WY + 40)); sleep 0.2
xdotool click 1; sleep 0.8
kill "$spy" 2>/dev/null || true
clicked=$(sed -n 's/.* = \([0-9]*\)$/\1/p' "$WORK/spy-click.log" | tr '\n' ' ')
flash=""
for v in $clicked; do [ "$v" = "$OPAQUE" ] || flash=1; done
[ "$(opacity "$win")" = "$OPAQUE" ] || fail "window not opaque after a click on the title"

# Closing fades out: the close button (586,22) ends in falling values before the window goes.
xprop -spy -id "$win" _NET_WM_WINDOW_OPACITY >"$WORK/spy-out.log" 2>/dev/null &
spy=$!
PIDS+=("$spy")
sleep 0.3
xdotool mousemove $((WX + 600)) $((WY + 36)); sleep 0.3
xdotool click 1
for _ in $(seq 1 100); do kill -0 "$PLAYER_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PLAYER_PID" 2>/dev/null && fail "player still running after the close button"
sleep 0.2
out=$(sed -n 's/.* = \([0-9]*\)$/\1/p' "$WORK/spy-out.log" | tr '\n' ' ')
falling=$(echo "$out" | awk -v o="$OPAQUE" '{ n = 0; for (i = 2; i <= NF; i++) { if ($i > $(i-1)) { print "up"; exit } if ($i > 0 && $i < o) n++ } print n }')
[ "$falling" != up ] || fail "opacity rose while fading out: $out"
[ "$falling" -ge 3 ] || fail "fade out showed only $falling intermediate values: $out"
echo "fade out ok: $out"

[ -z "$flash" ] || fail "a click on the opaque window faded it in again from 0: $clicked"
echo "click ok"
