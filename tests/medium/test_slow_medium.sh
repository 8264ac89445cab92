#!/usr/bin/env bash
# The slow-medium emulator on a small image made here: a real mount whose files read back as
# they were written, with their modes; each file where the image places it (the drive seeks
# between files that the image does not keep in reading order, and not within one); the
# drive's time for what it read; EIO and stalls where they were asked for; the mount gone
# after fusermount3 -u; and the emulator ending cleanly, with nothing left unfreed, when it is
# killed while a folder and a file of it are open or while a read stalls.
set -euo pipefail
SLOW=${1:?usage: $0 <path to slow-medium>}
for tool in xorriso:xorriso fusermount3:fuse3 python3:python3; do
  command -v "${tool%%:*}" >/dev/null || { echo "FAIL: ${tool%%:*} is not installed (Debian package ${tool#*:})" >&2; exit 1; }
done
[ -c /dev/fuse ] || { echo "FAIL: no /dev/fuse: FUSE is not available here" >&2; exit 1; }
WORK=$(mktemp -d)
MOUNTED=()
MEDIA=()
cleanup() {
  for m in "${MOUNTED[@]}"; do fusermount3 -u -z "$m" 2>/dev/null || true; done
  for p in "${MEDIA[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The folder: a program, a large file, a small file, a name with Polish letters and a quote.
# (A file that compresses joins them further on, in an image of its own.)
src=$WORK/src
mkdir -p "$src/Dane" "$src/Muzyka"
python3 -c '
import os, sys, random
r = random.Random(7)
open(sys.argv[1] + "/Dane/duży.bin", "wb").write(bytes(r.randrange(256) for _ in range(3 * 1024 * 1024 + 123)))
open(sys.argv[1] + "/Muzyka/mały'"'"'s.txt", "wb").write(b"abc\n" * 1000)
' "$src"
printf '#!/bin/sh\necho ran\n' >"$src/run.sh"
chmod 755 "$src/run.sh"
xorriso -outdev "$WORK/disc.iso" -map "$src" / -chmod_r a+r,a-w / -- >/dev/null 2>&1 \
  || fail "xorriso could not make the image"

# A sanitizer build reports what the emulator leaves unfreed itself (and fails with it); a
# plain one runs under valgrind where CHECKED=1 asks for it.
sanitized=0
ldd "$SLOW" | grep -q libasan && sanitized=1
mount_medium() { # mount point, then slow-medium's options; sets MEDIUM_PID; IMAGE: another image
  local at=$1; shift
  local run=()
  if [ "${CHECKED:-0}" = 1 ] && [ "$sanitized" = 0 ]; then
    command -v valgrind >/dev/null || fail "valgrind is not installed (Debian package valgrind)"
    run=(valgrind -q --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99)
  fi
  mkdir -p "$at"
  "${run[@]}" "$SLOW" -f "$@" "${IMAGE:-$WORK/disc.iso}" "$at" 2>>"$WORK/slow-medium.log" &
  MEDIUM_PID=$!
  MEDIA+=("$MEDIUM_PID")
  MOUNTED+=("$at")
  for _ in $(seq 1 200); do mountpoint -q "$at" && return 0; sleep 0.05; done
  fail "slow-medium $* did not mount: $(cat "$WORK/slow-medium.log")"
}

# As fast as the host: the bytes, the modes, the names.
mount_medium "$WORK/fast" --profile none --log "$WORK/fast.log"
cmp "$src/Dane/duży.bin" "$WORK/fast/Dane/duży.bin" || fail "the large file reads back wrong"
cmp "$src/Muzyka/mały's.txt" "$WORK/fast/Muzyka/mały's.txt" || fail "the quoted name reads back wrong"
[ -x "$WORK/fast/run.sh" ] && [ ! -x "$WORK/fast/Dane/duży.bin" ] || fail "modes lost: $(ls -l "$WORK/fast" "$WORK/fast/Dane")"
[ "$("$WORK/fast/run.sh")" = ran ] || fail "the program did not run from the medium"
! touch "$WORK/fast/new" 2>/dev/null || fail "the medium is writable"
# One file read front to back: a seek to its start, none within it.
seeks=$(awk '$6 == "/Dane/duży.bin" { s += $3 } END { print s + 0 }' "$WORK/fast.log")
[ "$seeks" -le 1 ] || fail "$seeks seeks within one file read in order"
echo "contents ok"

# Two files the image holds one after the other, read in that order: the second continues the
# first (only the padding of the first's last block lies between), without an access of its own.
# (xorriso quotes a name's ' as '"'"'.)
mapfile -t ordered < <(xorriso -indev "$WORK/disc.iso" -find / -type f -exec report_lba 2>/dev/null \
  | sed -n "s/^File data lba: *[0-9]* , *\([0-9]*\) ,.*, '\(.*\)'\$/\1 \2/p" | sort -n | cut -d' ' -f2- | sed "s/'\"'\"'/'/g")
[ "${#ordered[@]}" -eq 3 ] || fail "xorriso reported ${#ordered[@]} files: ${ordered[*]}"
mount_medium "$WORK/order" --profile cd24 --log "$WORK/order.log"
cat "$WORK/order${ordered[0]}" "$WORK/order${ordered[1]}" >/dev/null
seeks=$(awk '{ s += $3 } END { print s + 0 }' "$WORK/order.log")
[ "$seeks" -eq 1 ] || fail "$seeks accesses for ${ordered[0]} and then ${ordered[1]}: $(cat "$WORK/order.log")"
echo "files in the image's order read as one stream"

# The model: 3 MiB at 3.6 MB/s are close to a second, and so much time passes.
mount_medium "$WORK/cd" --profile cd24 --log "$WORK/cd.log"
start=$(date +%s%N)
cat "$WORK/cd/Dane/duży.bin" >/dev/null
ms=$(( ($(date +%s%N) - start) / 1000000 ))
modelled=$(awk '{ m += $4 } END { printf "%d", m }' "$WORK/cd.log")
[ "$modelled" -ge 800 ] && [ "$modelled" -le 1200 ] || fail "modelled $modelled ms for 3 MiB on a 24x CD"
[ "$ms" -ge "$modelled" ] || fail "read in $ms ms, less than the modelled $modelled ms"
echo "drive model ok ($ms ms for 3 MiB, $modelled ms modelled)"

# Files the image holds compressed (zisofs, as a packed disc holds its runtime) read back as
# they were, whole and at any offset, from a mount that has read nothing yet; the drive reads
# the compressed bytes only.
python3 -c '
import random, sys
r = random.Random(11)
words = [bytes(r.randrange(97, 123) for _ in range(r.randrange(2, 9))) for _ in range(400)]
text = b" ".join(r.choice(words) for _ in range(300000))
open(sys.argv[1] + "/Dane/tekst.txt", "wb").write(text[:700000] + bytes(100000) + text[700000:])
' "$src"
xorriso -outdev "$WORK/packed.iso" -map "$src" / -chmod_r a+r,a-w / -- -zisofs level=9:block_size=32k \
  -set_filter_r --zisofs /Dane -- >/dev/null 2>&1 || fail "xorriso could not make the compressed image"
xorriso -indev "$WORK/packed.iso" -find /Dane/tekst.txt -exec show_stream -- 2>/dev/null | grep -q zisofs \
  || fail "xorriso did not compress the test's file"
compressed_reads() { # mount point: compares ranges of the compressed file with the source's
  python3 - "$src/Dane/tekst.txt" "$1/Dane/tekst.txt" <<'PY'
import os, random, sys
want = open(sys.argv[1], "rb").read()
fd = os.open(sys.argv[2], os.O_RDONLY)
r = random.Random(5)
cases = [(0, 10), (32767, 2), (700000, 100000), (len(want) - 5, 100), (len(want) + 10, 10)]
cases += [(r.randrange(len(want)), r.randrange(1, 300000)) for _ in range(200)]
for at, n in cases:
    got = os.pread(fd, n, at)
    if got != want[at:at + n]:
        sys.exit(f"bytes {at}..{at + n} differ")
PY
}
IMAGE=$WORK/packed.iso mount_medium "$WORK/packed" --profile none --log "$WORK/packed.log"
compressed_reads "$WORK/packed" || fail "the compressed file reads back wrong at some offset"
cmp "$src/Dane/tekst.txt" "$WORK/packed/Dane/tekst.txt" || fail "the compressed file reads back wrong"
cmp "$src/Dane/duży.bin" "$WORK/packed/Dane/duży.bin" || fail "a file that does not compress reads back wrong"
IMAGE=$WORK/packed.iso mount_medium "$WORK/packed-cd" --profile cd24 --log "$WORK/packed-cd.log"
cat "$WORK/packed-cd/Dane/tekst.txt" >/dev/null
drive=$(awk '$6 == "/Dane/tekst.txt" { b += $2 } END { print b + 0 }' "$WORK/packed-cd.log")
size=$(stat -c %s "$src/Dane/tekst.txt")
[ "$drive" -gt 0 ] && [ "$drive" -lt $((size / 2)) ] || fail "the drive read $drive bytes of a $size-byte file that compresses"
seeks=$(awk '$6 == "/Dane/tekst.txt" { s += $3 } END { print s + 0 }' "$WORK/packed-cd.log")
[ "$seeks" -le 1 ] || fail "$seeks seeks within one compressed file read in order"
echo "compressed files ok ($drive bytes from the drive for $size)"

# Faults: EIO in a byte range (the bytes before it still read), and a stall.
mount_medium "$WORK/bad" --profile none --eio "/Dane/duży.bin@2097152-2097153" --stall "1.5:/Muzyka/mały's.txt"
head -c 1048576 "$WORK/bad/Dane/duży.bin" | cmp - <(head -c 1048576 "$src/Dane/duży.bin") || fail "bytes before the damage are lost"
if cat "$WORK/bad/Dane/duży.bin" >/dev/null 2>"$WORK/eio.txt"; then fail "the damaged range read without an error"; fi
grep -q "Input/output error" "$WORK/eio.txt" || fail "not EIO: $(cat "$WORK/eio.txt")"
start=$(date +%s%N)
cmp "$src/Muzyka/mały's.txt" "$WORK/bad/Muzyka/mały's.txt" || fail "the stalled file reads back wrong"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$ms" -ge 1500 ] || fail "the stalled read took only $ms ms"
echo "faults ok"

# Ends the emulator by a signal, as a test's cleanup does; it must end cleanly (0), having
# freed what it holds, and unmounted.
stop_medium() { # mount point, what the case is
  kill "$MEDIUM_PID"
  local status=0
  wait "$MEDIUM_PID" || status=$?
  [ "$status" -eq 0 ] || fail "$2: the emulator ended with status $status: $(tail -n 40 "$WORK/slow-medium.log")"
  ! mountpoint -q "$1" || fail "$2: still mounted after the emulator ended"
}

# Killed while a process holds a folder and a file open (a player ended with a copy under
# way, or a shell in the disc): the kernel never says they were closed.
CHECKED=1 mount_medium "$WORK/held" --profile none
python3 - "$WORK/held" "$WORK/held.ready" <<'PY' &
import os, sys, time
folder = os.open(sys.argv[1] + "/Dane", os.O_RDONLY | os.O_DIRECTORY)
names = os.listdir(folder)
f = open(sys.argv[1] + "/Muzyka/mały's.txt", "rb")
f.read(10)
open(sys.argv[2], "w").write(" ".join(names))
time.sleep(30)
PY
holder=$!
for _ in $(seq 1 100); do [ -s "$WORK/held.ready" ] && break; sleep 0.05; done
[ "$(cat "$WORK/held.ready" 2>/dev/null)" = "duży.bin" ] || fail "the held folder did not list: $(cat "$WORK/held.ready" 2>/dev/null)"
stop_medium "$WORK/held" "killed with a folder and a file open"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
echo "killed with open files ok"

# A read that stalls for ever (a hung drive) returns only when the medium goes: here, when
# the emulator ends, with an error.
CHECKED=1 mount_medium "$WORK/hung" --profile none --stall "inf:/Dane/duży.bin"
(if cat "$WORK/hung/Dane/duży.bin" >/dev/null 2>"$WORK/hung.txt"; then echo 0; else echo 1; fi >"$WORK/hung.rc") &
reader=$!
sleep 1
[ ! -s "$WORK/hung.rc" ] || fail "the stalled read returned: $(cat "$WORK/hung.txt")"
stop_medium "$WORK/hung" "killed with a read stalled"
for _ in $(seq 1 50); do [ -s "$WORK/hung.rc" ] && break; sleep 0.1; done
[ -s "$WORK/hung.rc" ] && [ "$(cat "$WORK/hung.rc")" != 0 ] || fail "the stalled read did not end with the medium"
wait "$reader" 2>/dev/null || true
echo "stall for ever ok"

for m in "${MOUNTED[@]}"; do fusermount3 -u "$m" 2>/dev/null || true; done
MOUNTED=()
! mountpoint -q "$WORK/fast" || fail "still mounted"
echo "slow-medium ok"
