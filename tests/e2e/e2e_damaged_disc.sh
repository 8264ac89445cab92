#!/usr/bin/env bash
# The sample disc served from its image by the slow-medium emulator (a real FUSE mount), with
# sectors that fail (EIO) or hang: every fault costs the user at most the file it lies in. The
# player stays up, its window keeps answering (its event loop's pauses are measured inside
# it: VORNELLE_LOOP_GAPS), the error is said with the file and the cause, and a copy leaves no
# half-written file.
source "$(dirname "$0")/lib.sh"
SLOW=${3:?usage: $0 <path to vornelle> <path to checker_jpeg> <path to slow-medium>}
require xorriso:xorriso fusermount3:fuse3
[ -c /dev/fuse ] || fail "no /dev/fuse: FUSE is not available here"
start_x

MOUNTS=()
unmount_all() {
  for m in "${MOUNTS[@]}"; do fusermount3 -u -z "$m" 2>/dev/null || true; done
}
trap 'unmount_all; cleanup' EXIT

# The disc: the sample disc with one music track (Fale.ogg), as an ISO image.
disc=$(copy_disc)
perl -e 'open(my $in, "<:raw", $ARGV[0]) or die; my @l = <$in>; close $in;
  open(my $out, ">:raw", $ARGV[0]) or die;
  for (@l) { next if /^\x06/ && !/Fale\.ogg/i; print $out $_ }' "$disc/Dane/Menu.vnlm"
xorriso -outdev "$WORK/disc.iso" -map "$disc" / -- >/dev/null 2>&1 || fail "xorriso could not make the image"
size() { stat -c %s "$disc/$1"; }

# Mounts the image with slow-medium's options ($@) at a fresh mount point; sets MEDIUM.
mount_medium() {
  MEDIUM="$WORK/medium-$RANDOM"
  mkdir -p "$MEDIUM"
  "$SLOW" -f "$@" "$WORK/disc.iso" "$MEDIUM" 2>>"$WORK/slow-medium.log" &
  PIDS+=($!)
  MOUNTS+=("$MEDIUM")
  wait_for 100 mountpoint -q "$MEDIUM" || fail "slow-medium $* did not mount: $(cat "$WORK/slow-medium.log")"
}

# Starts the player from the mounted disc, its pauses logged; sets win, MX, MY.
start_player() {
  : >"$WORK/gaps"
  VORNELLE_LOOP_GAPS="$WORK/gaps" "$MEDIUM/vornelle" >"$WORK/player.log" 2>&1 &
  PLAYER_PID=$!
  PIDS+=("$PLAYER_PID")
  win=$(wait_window) || fail "$case: no window; log: $(cat "$WORK/player.log")"
  wait_for 50 opaque "$win" || fail "$case: the window did not fade in"
  geometry "$win"
  MX=$WX; MY=$WY
}

stop_player() {
  kill "$PLAYER_PID" 2>/dev/null || true
  wait "$PLAYER_PID" 2>/dev/null || true
  fusermount3 -u -z "$MEDIUM" 2>/dev/null || true
}

# The longest pause of the event loop since the log was last emptied, in ms.
longest_pause() { awk 'BEGIN { m = 0 } $2 > m { m = $2 } END { print m }' "$WORK/gaps"; }

# The sample skin: tree at 34,78 with rows of 16 pixels; buttons of 56 x 56 at top 334:
# run at 44, screenshot at 112, copy at 180; close at 586,22.
select_row() {
  xdotool mousemove $((MX + 34 + 40)) $((MY + 78 + 8 + 16 * $1)); sleep 0.2
  xdotool click 1; sleep 0.3
}
press_button() {
  xdotool mousemove $((MX + $1 + 28)) $((MY + 334 + 28)); sleep 0.2
  xdotool click 1
}

# Waits up to 15 s for a line of standard error matching $1 (an extended regular expression).
said() { wait_for 150 grep -qE "$1" "$WORK/player.log"; }

# The player's message box: a window captioned "Vornelle 3" that is not the main window (which
# may have the same caption, and may not be known yet; the sample skin's window is 640 x 420).
message_box() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$PLAYER_PID" --name '^Vornelle 3$' 2>/dev/null | sort -rn); do
    [ "$w" = "${win:-0}" ] && continue
    geometry "$w"
    [ "${WW}x${WH}" = 640x420 ] && continue
    echo "$w"
    return 0
  done
}
has_box() { [ -n "$(message_box)" ]; }

# The message box, closed with Enter (pressed again while a slow build has not taken it yet).
close_box() {
  local box
  wait_for 100 has_box || fail "$case: no message box; log: $(cat "$WORK/player.log")"
  box=$(message_box)
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key Return
    wait_for 20 hidden "$box" && return 0
  done
  fail "$case: the message box stayed after Enter; windows: $(xdotool search --all --onlyvisible --pid "$PLAYER_PID" --name . getwindowname %@ 2>/dev/null | tr '\n' '|'); log: $(cat "$WORK/player.log")"
}

# The copy of "Galeria" into the home folder, through the chooser and the confirmation.
start_copy() {
  local chooser question
  select_row 2
  press_button 180
  chooser=$(wait_player_window 50 '^Kopiuj na dysk' "$win") || fail "$case: no folder chooser"
  wait_for 50 opaque "$chooser" || true
  geometry "$chooser"
  xdotool mousemove $((WX + 165 + 37)) $((WY + 381 + 12)); sleep 0.2
  xdotool click 1
  question=$(wait_player_window 50 '^Vornelle 3$' "$win") || fail "$case: no confirmation"
  xdotool windowfocus --sync "$question" 2>/dev/null || true
  sleep 0.2
  xdotool key Return
  wait_for 50 hidden "$question" || fail "$case: the confirmation stayed"
}

# What a copy left in the home folder: only whole files, each as on the disc, and no file
# in the making; $1 names the file that must not be there.
check_copy_left() {
  local dst="$HOME/Tapety" f
  [ -d "$dst" ] || return 0
  [ ! -e "$dst/$1" ] || fail "$case: $1 is at the destination although it could not be read"
  for f in "$dst"/* "$dst"/.[!.]*; do
    [ -e "$f" ] || continue
    cmp -s "$f" "$disc/Galeria/Tapety/${f##*/}" || fail "$case: ${f##*/} at the destination is not the disc's whole file"
  done
  rm -rf "$dst"
}

alive() {
  kill -0 "$PLAYER_PID" 2>/dev/null || fail "$case: the player ended; log: $(cat "$WORK/player.log")"
  viewable "$win" || fail "$case: the main window is not shown"
}

# --- Sectors that cannot be read --------------------------------------------------------------
# Each case: the file's unreadable bytes, when they are met (at start-up, or by the screenshot
# or the copy), and what standard error must say (the box says the same).
READ='Input/output error'
CASES=(
  "/Zrzuty/galeria.jpg@0-4096|screenshot|Cannot read file .*/Zrzuty/galeria\.jpg: $READ"
  "/Zrzuty/galeria.jpg@4096-8192|screenshot|Cannot read file .*/Zrzuty/galeria\.jpg: $READ"
  "/Zrzuty/galeria.jpg@8192-$(size Zrzuty/galeria.jpg)|screenshot|Cannot read file .*/Zrzuty/galeria\.jpg: $READ"
  "/Muzyka/Fale.ogg@0-4096|start|Cannot read file .*/Muzyka/Fale\.ogg: $READ"
  "/Muzyka/Fale.ogg@12288-$(size Muzyka/Fale.ogg)|start|Cannot read file .*/Muzyka/Fale\.ogg: $READ"
  "/Dane/Skin/TLO.jpg@4096-8192|start|Cannot read file .*/Dane/Skin/TLO\.jpg: $READ"
  "/Dane/Skin/0_A.bmp@4096-8192|start|Cannot read file .*/Dane/Skin/0_A\.bmp: $READ"
  "/Dane/Menu.vnlm@0-4096|start|I/O error 23"
  "/Dane/Skin.vnls@0-4096|start|I/O error 23"
  "/Galeria/Tapety/Morze.jpg@4096-8192|copy|Nie można odczytać pliku .*/Galeria/Tapety/Morze\.jpg.*: błąd odczytu"
)
for row in "${CASES[@]}"; do
  IFS='|' read -r fault when expect <<<"$row"
  case="EIO in $fault ($when)"
  mount_medium --profile none --eio "$fault"
  win=""
  if [ "$when" = start ]; then
    # The box comes during start-up: the main window shows once it is closed.
    : >"$WORK/gaps"
    VORNELLE_LOOP_GAPS="$WORK/gaps" "$MEDIUM/vornelle" >"$WORK/player.log" 2>&1 &
    PLAYER_PID=$!
    PIDS+=("$PLAYER_PID")
    said "$expect" || fail "$case: standard error does not say /$expect/: $(cat "$WORK/player.log")"
    close_box
    win=$(wait_window) || fail "$case: no window after the box; log: $(cat "$WORK/player.log")"
  else
    start_player
    if [ "$when" = screenshot ]; then
      select_row 2
      press_button 112
    else
      start_copy
    fi
    said "$expect" || fail "$case: standard error does not say /$expect/: $(cat "$WORK/player.log")"
    close_box
  fi
  check_copy_left "${fault%@*}"
  sleep 0.5
  alive
  [ "$(grep -c '^vornelle: ' "$WORK/player.log")" = 1 ] || fail "$case: more than one message: $(cat "$WORK/player.log")"
  stop_player
  echo "$case: said once, the player goes on"
done

# --- Reads that hang ----------------------------------------------------------------------------
# The screenshot's file answers after 5 s: the window keeps answering meanwhile (its event
# loop never pauses near that long) and the screenshot comes when its file does.
case="screenshot read stalling 5 s"
mount_medium --profile none --stall "5:/Zrzuty/galeria.jpg"
start_player
: >"$WORK/gaps"
select_row 2
press_button 112
for row in 0 1 3 2; do select_row "$row"; done # the tree answers while the file is read
[ -z "$(player_window '^Screenshot' "$win")" ] || fail "$case: the screenshot came before its file"
wait_player_window 100 '^Screenshot' "$win" >/dev/null || fail "$case: no screenshot after the stall"
pause=$(longest_pause)
[ "$pause" -lt 1000 ] || fail "$case: the window did not answer for $pause ms"
alive
stop_player
echo "$case: the window answered (longest pause $pause ms)"

# A program's file that answers after 5 s: the same.
case="program read stalling 5 s"
mount_medium --profile none --stall "5:/Programy/Powitanie/powitaj.sh"
start_player
rm -f "$HOME/vornelle-powitanie.txt"
: >"$WORK/gaps"
xdotool mousemove $((MX + 34 + 40)) $((MY + 78 + 8)); sleep 0.2
xdotool click 1; sleep 0.2
xdotool key Right; sleep 0.3
select_row 1
press_button 44
for row in 0 2 1; do select_row "$row"; done
wait_for 150 test -s "$HOME/vornelle-powitanie.txt" || fail "$case: the program did not run after the stall"
pause=$(longest_pause)
[ "$pause" -lt 1000 ] || fail "$case: the window did not answer for $pause ms"
alive
stop_player
echo "$case: the window answered (longest pause $pause ms)"

# A screenshot whose read never comes back: Close ends the player at once all the same.
case="screenshot read hanging"
mount_medium --profile none --stall "inf:/Zrzuty/galeria.jpg"
start_player
select_row 2
press_button 112
sleep 1
alive
xdotool mousemove $((MX + 586 + 14)) $((MY + 22 + 14)); sleep 0.2
xdotool click 1
ended() { ! kill -0 "$PLAYER_PID" 2>/dev/null; }
wait_for 50 ended || fail "$case: the player did not end after Close"
stop_player
echo "$case: Close ended the player"

# A copy whose read never comes back: Esc in the progress window cancels it, the message says
# so, nothing is left in the making at the destination, and Close still ends the player.
case="copy read hanging"
mount_medium --profile none --stall "inf:/Galeria/Tapety/Morze.jpg"
start_player
start_copy
progress=$(wait_player_window 50 '^Skopiuj plik' "$win") || fail "$case: no progress window"
sleep 1
xdotool windowfocus --sync "$progress" 2>/dev/null || true
xdotool key Escape
said "Kopiowanie anulowano" || fail "$case: no message of the cancel: $(cat "$WORK/player.log")"
close_box
alive
check_copy_left Morze.jpg
xdotool mousemove $((MX + 586 + 14)) $((MY + 22 + 14)); sleep 0.2
xdotool click 1
wait_for 50 ended || fail "$case: the player did not end after Close"
stop_player
echo "$case: cancelled, nothing half-written, Close ended the player"
