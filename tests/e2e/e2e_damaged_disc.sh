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
