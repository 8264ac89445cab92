#!/usr/bin/env bash
# The sample disc on a high-DPI screen. At a scale of 2 the window keeps its size in the
# skin's pixels (1280 x 840 screen pixels), starts at the top-left corner of the 1280 x 800
# screen because it is taller than the screen, and shows the @2x pictures pixel for pixel:
# every screen pixel of a button is the partner's own, not a doubled pixel of its 1x picture.
# At 1.5 the partners are scaled down smoothly: the button on screen is close to a smooth
# reduction of the partner and further from a pixel-picking one.
source "$(dirname "$0")/lib.sh"
require python3:python3
start_x

disc=$(copy_disc)
skin_dir="$disc/Dane/Skin"

# The pixels of a picture file or a screen area as "w h" and then r g b bytes (binary PPM).
screen_ppm() { import -window root -crop "$1" +repage -depth 8 ppm:"$2"; }
file_ppm() { convert "$1" -depth 8 ppm:"$2"; }
# read(path) -> (w, h, pixels) of a binary PPM, for the Python checks below (PYTHONPATH=$WORK).
cat >"$WORK/ppm.py" <<'PY'
def read(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end]); pos = end
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[pos + 1:pos + 1 + 3 * w * h]
PY

# Compares two PPM files of one size: prints the count of pixels that differ by more than
# $3 in a channel, over pixels that are not magenta (the key colour) in the reference ($1).
# With $4 = "inner" only the middle part (a margin of a quarter on each side) is compared.
compare_ppm() {
  PYTHONPATH="$WORK" python3 - "$1" "$2" "$3" "${4:-all}" <<'PY'
import sys
from ppm import read
rw, rh, ref = read(sys.argv[1])
sw, sh, got = read(sys.argv[2])
if (rw, rh) != (sw, sh):
    print("size", rw, rh, sw, sh); sys.exit(1)
tol, inner = int(sys.argv[3]), sys.argv[4] == "inner"
bad = total = 0
for y in range(rh):
    for x in range(rw):
        if inner and not (rw // 4 <= x < rw - rw // 4 and rh // 4 <= y < rh - rh // 4):
            continue
        i = 3 * (y * rw + x)
        r = ref[i:i + 3]
        if r[0] > 240 and r[1] < 16 and r[2] > 240:
            continue
        total += 1
        if max(abs(a - b) for a, b in zip(r, got[i:i + 3])) > tol:
            bad += 1
print(bad, total)
PY
}

# --- At 2 -----------------------------------------------------------------------------------
export QT_SCALE_FACTOR=2
run_player "$disc"
win=$(wait_window) || fail "no window at scale 2; log: $(cat "$WORK/player.log")"
# Away from every button, so that each shows its normal picture.
xdotool mousemove 1200 700
# Opaque once the fade has ended: no opacity property, or the opaque value.
opaque() {
  local v
  v=$(xprop -id "$win" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
  [ -z "$v" ] || [ "$v" = 4294967295 ]
}
wait_for 50 opaque || fail "window did not fade in"
sleep 0.5
geometry "$win"
[ "$WW" = 1280 ] && [ "$WH" = 840 ] || fail "window at scale 2 is ${WW}x${WH} screen pixels, not 1280x840"
# 420 skin pixels are 840 screen pixels, more than the screen's 800: the window starts at the
# screen's top-left corner, its title and buttons on the screen.
[ "$WX" = 0 ] && [ "$WY" = 0 ] || fail "window taller than the screen at $WX,$WY, not at its top-left corner"
echo "scale 2: window ${WW}x${WH} at $WX,$WY"

# Buttons 0 (56 x 56 at 44,334) and 8 (28 x 28 at 586,22): the screen shows their @2x
# pictures exactly, wherever the picture is not the key colour.
for place in "0 44 334 56" "8 586 22 28"; do
  set -- $place
  n=$1 x=$((WX + 2 * $2)) y=$((WY + 2 * $3)) size=$((2 * $4))
  screen_ppm "${size}x${size}+${x}+${y}" "$WORK/shot$n.ppm"
  file_ppm "$skin_dir/${n}_A@2x.bmp" "$WORK/ref$n.ppm"
  read -r bad total < <(compare_ppm "$WORK/ref$n.ppm" "$WORK/shot$n.ppm" 0)
  [ "$total" -gt $((size * size / 2)) ] || fail "button $n: only $total pixels to compare"
  [ "$bad" = 0 ] || fail "button $n at scale 2: $bad of $total pixels differ from ${n}_A@2x.bmp"
  # Sharp, not doubled: the 1x picture scaled up pixel by pixel differs from the screen.
  convert "$skin_dir/${n}_A.bmp" -sample 200% -depth 8 ppm:"$WORK/doubled$n.ppm"
  read -r doubled _ < <(compare_ppm "$WORK/doubled$n.ppm" "$WORK/shot$n.ppm" 0)
  [ "$doubled" -gt $((total / 10)) ] || fail "button $n at scale 2 looks like its doubled 1x picture ($doubled differ)"
  echo "scale 2: button $n is ${n}_A@2x.bmp pixel for pixel ($total pixels; $doubled differ from the doubled 1x)"
done

# The background between the boxes: TLO@2x.jpg, within the JPEG decoders' rounding.
file_ppm "$skin_dir/TLO@2x.jpg" "$WORK/tlo.ppm"
convert "$WORK/tlo.ppm" -crop "30x200+600+180" +repage ppm:"$WORK/tlo-part.ppm"
screen_ppm "30x200+$((WX + 600))+$((WY + 180))" "$WORK/shot-tlo.ppm"
read -r bad total < <(compare_ppm "$WORK/tlo-part.ppm" "$WORK/shot-tlo.ppm" 6)
[ "$bad" = 0 ] || fail "background at scale 2: $bad of $total pixels differ from TLO@2x.jpg"
echo "scale 2: background is TLO@2x.jpg"
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true

# --- The outline at 2 -----------------------------------------------------------------------
# The second skin (corner -1): the outline from TLO_Alpha@2x.jpg, finer than TLO_Alpha.jpg's
# doubled. Points where the two disagree (each far from the threshold in both) belong to the
# window exactly where the @2x mask says so.
skin="$disc/Dane/Skin.vnls"
{ printf '\x01-1\x04420\x04640\x04\r\n'; tail -n +2 "$skin"; } >"$WORK/skin" && cp "$WORK/skin" "$skin"
file_ppm "$skin_dir/TLO_Alpha.jpg" "$WORK/mask1.ppm"
file_ppm "$skin_dir/TLO_Alpha@2x.jpg" "$WORK/mask2.ppm"
PYTHONPATH="$WORK" python3 - "$WORK/mask1.ppm" "$WORK/mask2.ppm" >"$WORK/outline-points" <<'PY'
import sys
from ppm import read
w1, _, m1 = read(sys.argv[1])
w2, _, m2 = read(sys.argv[2])
def level(m, w, x, y):
    i = 3 * (y * w + x)
    return max(m[i:i + 3])
found = {"in": [], "out": []}
for y in range(0, 790):
    for x in range(0, 1280):
        a, b = level(m2, w2, x, y), level(m1, w1, x // 2, y // 2)
        if a > 180 and b < 40 and len(found["in"]) < 6 and (x + y) % 7 == 0:
            found["in"].append((x, y))
        if a < 40 and b > 180 and len(found["out"]) < 6 and (x + y) % 7 == 0:
            found["out"].append((x, y))
for kind, points in found.items():
    for x, y in points:
        print(kind, x, y)
PY
[ "$(grep -c '^in' "$WORK/outline-points")" -ge 2 ] && [ "$(grep -c '^out' "$WORK/outline-points")" -ge 2 ] \
  || fail "the masks give too few points where the finer outline differs: $(tr '\n' ' ' <"$WORK/outline-points")"
run_player "$disc"
win=$(wait_window) || fail "no window with the mask outline at scale 2; log: $(cat "$WORK/player.log")"
sleep 1
geometry "$win"
while read -r kind x y; do
  at=$(window_at $((WX + x)) $((WY + y)))
  if [ "$kind" = in ]; then
    [ "$at" = "$win" ] || fail "screen point $x,$y inside the @2x mask is not the window's"
  else
    [ "$at" != "$win" ] || fail "screen point $x,$y outside the @2x mask belongs to the window"
  fi
done <"$WORK/outline-points"
echo "scale 2: outline follows TLO_Alpha@2x.jpg ($(wc -l <"$WORK/outline-points") points)"
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true

# --- At 1.5 ---------------------------------------------------------------------------------
export QT_SCALE_FACTOR=1.5
run_player "$disc"
win=$(wait_window) || fail "no window at scale 1.5; log: $(cat "$WORK/player.log")"
xdotool mousemove 5 5
wait_for 50 opaque || fail "window did not fade in at 1.5"
sleep 0.5
geometry "$win"
[ "$WW" = 960 ] && [ "$WH" = 630 ] || fail "window at scale 1.5 is ${WW}x${WH}, not 960x630"
# Button 0 at 44,334 is 84 x 84 screen pixels from 66,501.
screen_ppm "84x84+$((WX + 66))+$((WY + 501))" "$WORK/shot15.ppm"
convert "$skin_dir/0_A@2x.bmp" -filter Triangle -resize 84x84 -depth 8 ppm:"$WORK/smooth15.ppm"
convert "$skin_dir/0_A@2x.bmp" -sample 84x84 -depth 8 ppm:"$WORK/picked15.ppm"
# Inside the round face (no key colour there), compare with both reductions.
read -r smooth total < <(compare_ppm "$WORK/smooth15.ppm" "$WORK/shot15.ppm" 40 inner)
read -r picked _ < <(compare_ppm "$WORK/picked15.ppm" "$WORK/shot15.ppm" 40 inner)
[ "$smooth" -le $((total / 50)) ] || fail "button 0 at 1.5: $smooth of $total pixels far from a smooth reduction"
[ "$picked" -gt "$smooth" ] || fail "button 0 at 1.5 is no closer to a smooth reduction ($smooth) than to picked pixels ($picked)"
echo "scale 1.5: button 0 smooth ($smooth of $total pixels off a smooth reduction, $picked off a pixel-picking one)"
