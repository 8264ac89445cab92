#!/usr/bin/env bash
# How long the window's event loop stops turning while the disc is read: the sample disc
# served by the slow-medium emulator as fast as the host reads it (the baseline), as a 24x
# CD, and as a CD that stalls 5 s on every read of the files the actions read. For each
# action it prints the longest pause of the event loop (measured inside the player by a 5 ms
# heartbeat, VORNELLE_LOOP_GAPS) and its ratio to the baseline's. Commands are given through
# the tree's popup menu: an image button holds its pressed picture for its wait time (100 ms,
# the button's own design), which is not the disc's doing.
#
#   bench/bench_responsiveness.sh [BUILD]      (default: build/; RUNS=3, the median is shown)
#
# Needs: a build with the slow-medium emulator (libfuse3-dev, fuse3), xorriso, Xvfb, xdotool,
# x11-utils; root, or FUSE for the user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
slow=$build/tests/slow-medium
for f in "$slow" "$build/disc/vornelle"; do
  [ -x "$f" ] || { echo "bench_responsiveness: $f is not built" >&2; exit 1; }
done
set -- "$build/disc/vornelle"
source "$root/tests/e2e/lib.sh"
MOUNTS=()
trap 'for m in "${MOUNTS[@]}"; do fusermount3 -u -z "$m" 2>/dev/null || true; done; cleanup' EXIT
start_x

# The disc, with Fale.ogg as its only music, as an image.
disc=$(copy_disc)
perl -e 'open(my $in, "<:raw", $ARGV[0]) or die; my @l = <$in>; close $in;
  open(my $out, ">:raw", $ARGV[0]) or die;
  for (@l) { next if /^\x06/ && !/Fale\.ogg/i; print $out $_ }' "$disc/Dane/Menu.vnlm"
xorriso -outdev "$WORK/disc.iso" -map "$disc" / -- >/dev/null 2>&1 || { echo "xorriso failed" >&2; exit 1; }
read_by_actions=(/Zrzuty/galeria.jpg /Programy/Powitanie/powitaj.sh /Muzyka/Fale.ogg)
for f in "$disc"/Galeria/Tapety/*; do read_by_actions+=("/Galeria/Tapety/${f##*/}"); done

mount_medium() { # profile, then slow-medium's options
  MEDIUM="$WORK/medium-$RANDOM"
  mkdir -p "$MEDIUM"
  "$slow" -f "$@" "$WORK/disc.iso" "$MEDIUM" 2>>"$WORK/slow-medium.log" &
  PIDS+=($!)
  MOUNTS+=("$MEDIUM")
  wait_for 100 mountpoint -q "$MEDIUM" || { echo "slow-medium $* did not mount" >&2; exit 1; }
}
# The longest pause logged, in ms; with two times (ms since the epoch), of the pauses that
# ended between them.
longest_pause() {
  awk -v from="${1:-0}" -v to="${2:-99999999999999}" 'BEGIN { m = 0 } $1 >= from && $1 <= to && $2 > m { m = $2 } END { print m }' "$WORK/gaps"
}
now_ms() { date +%s%3N; }
row() { echo $((MY + 78 + 8 + 16 * $1)); }
popup_on_row() { # row, then the keys that pick the command
  local r=$1; shift
  xdotool mousemove $((MX + 74)) "$(row "$r")"; sleep 0.2
  xdotool click 1; sleep 0.3
  xdotool click 3; sleep 0.4
  xdotool key "$@"
}
ended() { ! kill -0 "$PLAYER_PID" 2>/dev/null; }

# One run of every action on a fresh mount; prints "action ms" lines.
run_actions() {
  mount_medium "$@"
  : >"$WORK/gaps"
  rm -f "$HOME/vornelle-powitanie.txt"
  rm -rf "$HOME/Tapety"
  VORNELLE_LOOP_GAPS="$WORK/gaps" "$MEDIUM/vornelle" >"$WORK/player.log" 2>&1 &
  PLAYER_PID=$!
  PIDS+=("$PLAYER_PID")
  win=$(wait_window) || { echo "no window: $(cat "$WORK/player.log")" >&2; exit 1; }
  wait_for 100 opaque "$win" || true
  geometry "$win"; MX=$WX; MY=$WY
  # The first track opens after the first frame, read from the disc meanwhile.
  wait_for 120 test -n "$(children_named "$PLAYER_PID" vornelle-decode)" || true
  sleep 1
  echo "start-up and the first track $(longest_pause)"

  : >"$WORK/gaps"
  popup_on_row 2 Up Return
  shot=$(wait_player_window 200 '^Screenshot' "$win") || { echo "no screenshot" >&2; exit 1; }
  echo "screenshot $(longest_pause)"
  xdotool windowfocus --sync "$shot" 2>/dev/null || true
  geometry "$shot"; xdotool mousemove $((WX + 100)) $((WY + 100)); sleep 0.4; xdotool click 1
  wait_for 50 hidden "$shot" || true

  : >"$WORK/gaps"
  popup_on_row 2 Down Down Return
  chooser=$(wait_player_window 50 '^Kopiuj na dysk' "$win") || { echo "no chooser" >&2; exit 1; }
  wait_for 50 opaque "$chooser" || true
  geometry "$chooser"
  xdotool mousemove $((WX + 165 + 37)) $((WY + 381 + 12)); sleep 0.2; xdotool click 1
  question=$(wait_player_window 50 '^Vornelle 3$' "$win") || { echo "no question" >&2; exit 1; }
  xdotool windowfocus --sync "$question" 2>/dev/null || true; sleep 0.2
  # The copy itself: from the confirmation to the closing message (its box not counted).
  from=$(now_ms)
  xdotool key Return
  done_box=$(wait_player_window 600 '^Vornelle 3$' "$win" "$question") || { echo "the copy did not end" >&2; exit 1; }
  progress_gone=$(now_ms)
  echo "copy $(longest_pause "$from" "$((progress_gone - 150))")"
  xdotool windowfocus --sync "$done_box" 2>/dev/null || true; sleep 0.2; xdotool key Return
  wait_for 50 hidden "$done_box" || true

  : >"$WORK/gaps"
  xdotool mousemove $((MX + 74)) "$(row 0)"; sleep 0.2; xdotool click 1; sleep 0.2; xdotool key Right; sleep 0.3
  popup_on_row 1 Down Return
  wait_for 300 test -s "$HOME/vornelle-powitanie.txt" || { echo "the program did not run" >&2; exit 1; }
  echo "program start $(longest_pause)"

  kill "$PLAYER_PID" 2>/dev/null || true
  wait "$PLAYER_PID" 2>/dev/null || true
  fusermount3 -u -z "$MEDIUM" 2>/dev/null || true
}

stalls=()
for f in "${read_by_actions[@]}"; do stalls+=(--stall "5:$f"); done
declare -A result
for profile in none cd24 stall5; do
  for run in $(seq 1 "$runs"); do
    case $profile in
      none) opts=(--profile none) ;;
      cd24) opts=(--profile cd24) ;;
      stall5) opts=(--profile cd24 "${stalls[@]}") ;;
    esac
    while read -r line; do
      action=${line% *}
      result["$profile|$action"]+="${line##* } "
    done < <(run_actions "${opts[@]}")
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-30s %10s %10s %8s %12s %8s\n' "longest pause (ms, median of $runs)" "host" "24x CD" "ratio" "5 s stalls" "ratio"
for action in "start-up and the first track" screenshot copy "program start"; do
  base=$(echo "${result["none|$action"]}" | median)
  cd=$(echo "${result["cd24|$action"]}" | median)
  st=$(echo "${result["stall5|$action"]}" | median)
  printf '%-30s %10s %10s %8s %12s %8s\n' "$action" "$base" "$cd" \
    "$(awk -v a="$cd" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" "$st" \
    "$(awk -v a="$st" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
done
echo "(aim: 50 ms or less in every column)"
