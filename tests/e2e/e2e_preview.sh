#!/usr/bin/env bash
# The author's preview on a real X server. --watch: a change of the sources (saved by a rename,
# as editors do) builds the disc and brings the window back with the new title where the author
# had moved it; a source that no longer builds is said, and the window stays; closing the window
# ends the tool. --boxes: the boxes and buttons are outlined over the window, which still works.
source "$(dirname "$0")/lib.sh"
TOOL=${2:?usage: $0 <path to vornelle> <path to vornelle-disc>}
DEMO_SOURCES=$(cd "$(dirname "$0")/../../demo/src" && pwd)
start_x
export VORNELLE_PLAYER=$PLAYER

disc=$(copy_disc)
mkdir "$disc/src"
cp "$DEMO_SOURCES/menu.txt" "$DEMO_SOURCES/skin.txt" "$disc/src/"

# The player the tool runs now, other than $1, and its window: prints "pid window".
preview_player() {
  local pid w
  for _ in $(seq 1 100); do
    pid=$(children_named "$TOOL_PID" vornelle 2>/dev/null | head -n1)
    if [ -n "$pid" ] && [ "$pid" != "${1:-}" ]; then
      w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
      [ -n "$w" ] && { echo "$pid $w"; return 0; }
    fi
    kill -0 "$TOOL_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start_tool() {
  "$TOOL" "$@" >"$WORK/tool.out" 2>"$WORK/tool.log" &
  TOOL_PID=$!
  PIDS+=("$TOOL_PID")
}

# The screen's pixels of a box of a window (width height x y, from the window's corner) once
# two looks in a row agree (the window has faded in and drawn everything), into $1.
settled_shot() {
  local out=$1 w=$2 wid=$3 hei=$4 x=$5 y=$6
  geometry "$w"
  import -window root -crop "${wid}x${hei}+$((WX + x))+$((WY + y))" "$out.a.png" 2>/dev/null
  for _ in $(seq 1 50); do
    sleep 0.2
    import -window root -crop "${wid}x${hei}+$((WX + x))+$((WY + y))" "$out.b.png" 2>/dev/null
    if [ "$(compare -metric AE "$out.a.png" "$out.b.png" null: 2>&1 || true)" = 0 ]; then
      mv "$out.b.png" "$out"
      return 0
    fi
    mv "$out.b.png" "$out.a.png"
  done
  fail "the window's pixels do not settle"
}

# A pixel of a picture as #rrggbb.
px() {
  convert "$1" +repage -crop "1x1+$2+$3" -depth 8 txt:- | sed -n '2s/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

# Clicks the sample skin's close button (28 x 28 at 586,22) of window $1.
click_close() {
  geometry "$1"
  xdotool mousemove $((WX + 586 + 14)) $((WY + 22 + 14)); sleep 0.2
  xdotool click 1
}

tool_ended() { ! kill -0 "$TOOL_PID" 2>/dev/null; }

# --- --watch --------------------------------------------------------------------------------
start_tool preview --watch "$disc"
read -r pid1 win1 < <(preview_player) || fail "no window; log: $(cat "$WORK/tool.log")"
wait_for 50 opaque "$win1" || fail "main window did not fade in"
grep -qF "item(s) in" "$WORK/tool.log" || fail "no check before the window: $(cat "$WORK/tool.log")"
geometry "$win1"
centred="$WX,$WY"
xdotool windowmove "$win1" 120 90
moved() { geometry "$win1"; [ "$WX,$WY" != "$centred" ]; }
wait_for 50 moved || fail "the window did not move from $centred"
sleep 0.3
geometry "$win1"
place="$WX,$WY"
# The title box of the sample skin: 500 x 34 at 44,24.
settled_shot "$WORK/title-before.png" "$win1" 500 34 44 24

# Saved as editors save: a new file renamed over the old one.
sed 's/^title .*/title Podgląd po zmianie/' "$disc/src/menu.txt" >"$disc/src/menu.txt.new"
mv "$disc/src/menu.txt.new" "$disc/src/menu.txt"
read -r pid2 win2 < <(preview_player "$pid1") \
  || fail "no new window after the title changed; log: $(cat "$WORK/tool.log")"
wait_for 50 opaque "$win2" || fail "the new window did not fade in"
geometry "$win2"
[ "$WX,$WY" = "$place" ] || fail "the new window is at $WX,$WY, the old one was moved to $place (centred: $centred)"
kill -0 "$pid1" 2>/dev/null && fail "the old player $pid1 still runs beside the new one"
settled_shot "$WORK/title-after.png" "$win2" 500 34 44 24
differ=$(compare -metric AE "$WORK/title-before.png" "$WORK/title-after.png" null: 2>&1 || true)
[ "${differ:-0}" -gt 50 ] || fail "the title box shows the same title ($differ pixels differ)"
grep -q "built from" "$WORK/tool.log" || fail "the rebuild was not said: $(cat "$WORK/tool.log")"
echo "title changed in the window at $place"

# Written in place this time (the file the rename brought in is watched too): a record the
# build does not know. The window stays, and the tool says where and why.
echo "nonsense-record 1" >>"$disc/src/menu.txt"
line=$(wc -l <"$disc/src/menu.txt")
said() { grep -q "menu.txt:$line:.*error:" "$WORK/tool.log" && grep -q "the build failed" "$WORK/tool.log"; }
wait_for 100 said || fail "the broken source was not said; log: $(cat "$WORK/tool.log")"
viewable "$win2" || fail "the window went with the broken source"
kill -0 "$pid2" 2>/dev/null || fail "the player ended with the broken source"
[ "$(children_named "$TOOL_PID" vornelle 2>/dev/null)" = "$pid2" ] || fail "another player started for a broken source"
echo "broken source said, window kept"

# Mended, written in two steps as a save may be (first broken otherwise, at once the whole
# file): one build, of the file as it ends up; the window comes back at the place it was left.
sed '$d' "$disc/src/menu.txt" >"$WORK/mended.txt"
echo "nonsense-record 2" >>"$disc/src/menu.txt"
sleep 0.05
cat "$WORK/mended.txt" >"$disc/src/menu.txt"
read -r pid3 win3 < <(preview_player "$pid2") || fail "no window after the source was mended; log: $(cat "$WORK/tool.log")"
wait_for 50 opaque "$win3" || fail "the mended window did not fade in"
geometry "$win3"
[ "$WX,$WY" = "$place" ] || fail "the mended window is at $WX,$WY, not $place"
[ "$(grep -c "the build failed" "$WORK/tool.log")" = 1 ] \
  || fail "a half-written source was built: $(cat "$WORK/tool.log")"

# Closed by the author: the tool ends with it, and starts no other.
click_close "$win3"
wait_for 100 tool_ended || fail "the tool goes on after its window was closed"
wait "$TOOL_PID" || fail "the tool ended with status $? after the window was closed"
echo "closing the window ended the tool"

# --- --boxes --------------------------------------------------------------------------------
# Button 0 (Uruchom) is 56 x 56 at 44,334; the tree box 262 x 236 at 34,78. Pixels on their
# edges (clear of the labels at their top-left corners), and the button's middle, which the
# outline leaves as it was.
edges=("72 334" "44 362" "72 389" "99 362" "165 78" "34 200" "295 200")
middle="72 362"
run_shot() {
  start_tool preview "$@" "$disc"
  read -r _ win < <(preview_player) || fail "no window for preview $*; log: $(cat "$WORK/tool.log")"
  wait_for 50 opaque "$win" || fail "window of preview $* did not fade in"
  settled_shot "$WORK/shot$*.png" "$win" 640 420 0 0
}
run_shot
click_close "$win"
wait_for 100 tool_ended || fail "the plain preview did not end on its close button"
run_shot --boxes
for e in "${edges[@]}"; do
  set -- $e
  a=$(px "$WORK/shot.png" "$1" "$2") b=$(px "$WORK/shot--boxes.png" "$1" "$2")
  near "$a" "$b" 40 && fail "pixel $1,$2 on an outline is $b with --boxes, $a without"
done
set -- $middle
a=$(px "$WORK/shot.png" "$1" "$2") b=$(px "$WORK/shot--boxes.png" "$1" "$2")
near "$a" "$b" 8 || fail "the button's middle is $b with --boxes, $a without"
echo "boxes outlined"
# The close button under the outlines still takes the click.
click_close "$win"
wait_for 100 tool_ended || fail "the close button does not work under the boxes"
wait "$TOOL_PID" || fail "preview --boxes ended with status $?"
echo "buttons work under the boxes"
