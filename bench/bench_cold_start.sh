#!/usr/bin/env bash
# Cold start from a slow medium: the packed sample disc's image served by the slow-medium
# emulator (a fresh mount for every run, so nothing of the disc is in memory), from
# `sh autorun.sh` to the window on screen (Xvfb), against a minimal Qt Widgets program that
# shows the same background, packed the same way. The player runs on two copies of the disc:
# one whose only music is Ogg, one whose only music is MIDI. For each it prints the median
# seconds, the reads the drive served, their MiB and how many had to seek, and the ratio of
# the seconds to the minimal program's.
#
#   bench/bench_cold_start.sh [BUILD]     (default: build/; RUNS=3, PROFILES="cd24 usb2")
#
# NAIVE=1 adds the player (Ogg first) packed the naive way, as the minimal program is: what
# the start-up order, the read-ahead and the compressed runtime bring.
#
# Needs: a build with the slow-medium emulator (libfuse3-dev, fuse3), bench's minimal_window,
# xorriso and patchelf (vornelle-disc pack), Xvfb and xdotool; root, or FUSE for the user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
profiles=${PROFILES:-cd24 usb2}
slow=$build/tests/slow-medium
for f in "$slow" "$build/author/vornelle-disc" "$build/disc/vornelle" "$build/disc/vornelle-launcher" "$build/disc/vornelle-decode" "$build/disc/vornelle-metafile.so" "$build/bench/minimal_window"; do
  [ -x "$f" ] || { echo "bench_cold_start: $f is not built" >&2; exit 1; }
done
WORK=$(mktemp -d)
PIDS=()
damon=()
MOUNT=$WORK/mnt
cleanup() {
  fusermount3 -u -z "$MOUNT" 2>/dev/null || true
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for state in "${damon[@]}"; do echo on >"$state" || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$MOUNT"

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
PIDS+=($!)
read -r -t 15 display <&3 || { echo "bench_cold_start: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb HOME=$WORK/home
mkdir -p "$HOME"

# A machine that pages out memory nobody used for a while on its own (DAMON's reclaim, as some
# virtual machines run) drops what was read ahead before the start asks for it, which a
# desktop does not do: it is paused for the runs (as root) and resumed after.
for state in /sys/kernel/mm/damon/admin/kdamonds/*/state; do
  [ -w "$state" ] && [ "$(cat "$state")" = on ] && echo off >"$state" && damon+=("$state")
done
[ ${#damon[@]} -eq 0 ] || echo "(the machine's proactive reclaim, DAMON, is paused for the runs)"

# The discs: the sample disc with one kind of music, packed on the display (the packer notes
# what a start reads there); the minimal program packed as the player of a copy.
only_music() { # disc, suffix: keeps only the menu's music lines of that kind
  python3 - "$1/Dane/Menu.vnlm" "$2" <<'PY'
import sys
path, suffix = sys.argv[1], sys.argv[2].encode()
lines = open(path, "rb").read().split(b"\n")
kept = [l for l in lines if not l.startswith(b"\x06") or l.rstrip(b"\r").lower().endswith(suffix)]
open(path, "wb").write(b"\n".join(kept))
PY
}
make_image() { # name, music suffix, player, pack's options
  local disc=$WORK/$1
  cp -a "$root/demo/disc" "$disc"
  chmod -R u+w "$disc"
  only_music "$disc" "$2"
  "$build/author/vornelle-disc" pack "${@:4}" --player "$3" --decoder "$build/disc/vornelle-decode" \
    --metafile "$build/disc/vornelle-metafile.so" --launcher "$build/disc/vornelle-launcher" \
    --iso "$WORK/$1.iso" "$disc" >"$WORK/$1.pack.log" || { cat "$WORK/$1.pack.log" >&2; exit 1; }
}
make_image ogg .ogg "$build/disc/vornelle"
make_image midi .mid "$build/disc/vornelle"
# The baseline packed the naive way: with no display, the packer notes no start-up order, and
# the image holds it uncompressed.
(unset DISPLAY; make_image minimal .ogg "$build/bench/minimal_window" --uncompressed)
images="minimal ogg midi"
if [ "${NAIVE:-0}" = 1 ]; then
  (unset DISPLAY; make_image naive .ogg "$build/disc/vornelle" --uncompressed)
  images="$images naive"
fi


# One cold start: prints seconds, reads, bytes, seeks.
cold_start() { # image, profile
  "$slow" -f --profile "$2" --log "$WORK/reads.log" "$WORK/$1.iso" "$MOUNT" 2>>"$WORK/slow.log" &
  local medium=$!
  for _ in $(seq 1 100); do mountpoint -q "$MOUNT" && break; sleep 0.05; done
  local start end id=""
  start=$(date +%s%N)
  (cd / && exec sh "$MOUNT/autorun.sh") >"$WORK/player.log" 2>&1 &
  local player=$!
  for _ in $(seq 1 6000); do
    id=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    kill -0 "$player" 2>/dev/null || break
    sleep 0.02
  done
  end=$(date +%s%N)
  [ -n "$id" ] || { echo "bench_cold_start: $1 showed no window: $(cat "$WORK/player.log")" >&2; exit 1; }
  awk -v s="$(( (end - start) / 1000000 ))" '{ n++; b += $2; k += $3 } END { printf "%.2f %d %.1f %d\n", s / 1000, n, b / 1048576, k }' "$WORK/reads.log"
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  sleep 0.3
  fusermount3 -u "$MOUNT" 2>/dev/null || fusermount3 -u -z "$MOUNT"
  wait "$medium" 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "cold start from the emulated medium, sh autorun.sh to the window (median of $runs runs):"
for profile in $profiles; do
  declare -A secs=()
  for image in $images; do
    : >"$WORK/$image.runs"
    for _ in $(seq 1 "$runs"); do cold_start "$image" "$profile" >>"$WORK/$image.runs"; done
    secs[$image]=$(cut -d' ' -f1 "$WORK/$image.runs" | median)
    read -r _ reads mib seeks < <(sort -n "$WORK/$image.runs" | sed -n "$(( (runs + 1) / 2 ))p")
    case $image in
      minimal) label="minimal Qt window" ;;
      naive) label="player, packed naive" ;;
      *) label="player, ${image^^} first" ;;
    esac
    printf "  %-6s %-20s %7.2f s   %5d reads %7.1f MiB %5d seeks   ratio %.2f\n" "$profile" "$label" "${secs[$image]}" \
      "$reads" "$mib" "$seeks" "$(awk -v a="${secs[$image]}" -v b="${secs[minimal]}" 'BEGIN { printf "%.2f", a / b }')"
  done
  unset secs
done
