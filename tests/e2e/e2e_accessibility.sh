#!/usr/bin/env bash
# The player as a screen reader meets it: a session whose accessibility bus says a screen
# reader runs, and an AT-SPI client (pyatspi, e2e_accessibility.py) reading the window. Every
# command button is a push button with the skin's name, or the command's when the skin gives
# none, and a Press action; the background pictures are not presented; the tree has the menu's
# captions under the header "Menu"; a program chosen in the tree and the run button pressed
# through AT-SPI runs; the close button pressed so ends the player.
source "$(dirname "$0")/lib.sh"

# pyatspi is a package of Debian's own Python: a python3 found first on the PATH (a virtual
# environment) may not see it.
PYTHON=/usr/bin/python3
LAUNCHER=/usr/libexec/at-spi-bus-launcher
READER=$(dirname "$0")/e2e_accessibility.py
[ -x "$LAUNCHER" ] || fail "$LAUNCHER is not installed (Debian package at-spi2-core)"
"$PYTHON" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (Debian package python3-pyatspi)"

# The accessibility bus's processes: the launcher, the bus it starts and the registry that bus
# starts on demand. Those below the launcher are collected while it lives, so that none is
# left behind when it ends first.
A11Y_PIDS=()
descendants() {
  local stat rest fields pid
  for stat in /proc/[0-9]*/stat; do
    { read -r rest <"$stat"; } 2>/dev/null || continue
    read -r -a fields <<<"${rest##*) }"
    [ "${fields[1]:-}" = "$1" ] || continue
    pid=${stat#/proc/}; pid=${pid%/stat}
    echo "$pid"
    descendants "$pid"
  done
}
note_a11y_pids() {
  local p
  for p in $(descendants "$A11Y_LAUNCHER"); do A11Y_PIDS+=("$p"); done
}
stop_a11y_bus() {
  [ -n "${A11Y_LAUNCHER:-}" ] || return 0
  note_a11y_pids
  local p
  for p in "$A11Y_LAUNCHER" "${A11Y_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap 'stop_a11y_bus; cleanup' EXIT

# As a desktop session with a screen reader has it: the launcher owns org.a11y.Bus on the
# session bus and answers that a screen reader is on, so Qt's bridge connects by itself.
# Nothing may ask for the name before this launcher owns it: the session bus would start a
# launcher of its own for the asker (D-Bus activation), one that says no screen reader runs,
# and this one would find the name taken and end. So the bus is only asked who owns the name
# (which starts nothing) until the owner is this launcher.
start_a11y_bus() {
  "$LAUNCHER" --launch-immediately --a11y=1 --screen-reader=1 >"$WORK/a11y-bus.log" 2>&1 &
  A11Y_LAUNCHER=$!
  bus_driver() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "org.freedesktop.DBus.$1" \
      string:org.a11y.Bus 2>/dev/null
  }
  launcher_owns_bus() {
    bus_driver NameHasOwner | grep -q 'boolean true' \
      && bus_driver GetConnectionUnixProcessID | grep -q "uint32 $A11Y_LAUNCHER\$"
  }
  bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null \
      | grep -q 'string "unix:'
  }
  wait_for 100 launcher_owns_bus || fail "the accessibility bus launcher did not take its name: $(cat "$WORK/a11y-bus.log")"
  wait_for 100 bus_up || fail "no accessibility bus: $(cat "$WORK/a11y-bus.log")"
  note_a11y_pids
}

start_x
start_a11y_bus

# A skin whose buttons have no names: the reader hears what each does.
unnamed=$(copy_disc unnamed)
LC_ALL=C sed -i 's/^\x02[^\x04]*\x04/\x02\x04/' "$unnamed/Dane/Skin.vnls"
grep -q $'^\x02\x04' "$unnamed/Dane/Skin.vnls" || fail "the copied skin's button names were not removed"
run_player "$unnamed"
wait_window >/dev/null || fail "no window mapped; log: $(cat "$WORK/player.log")"
"$PYTHON" "$READER" buttons "$PLAYER_PID" "$unnamed" || fail "the unnamed buttons, read by AT-SPI (above)"
note_a11y_pids
wait_for 100 bash -c "! kill -0 $PLAYER_PID 2>/dev/null" || fail "player still running after its close button's Press"
wait "$PLAYER_PID" 2>/dev/null && status=0 || status=$?
[ "$status" = 0 ] || fail "player exited with status $status after its close button's Press"
echo "unnamed buttons ok"

# The sample disc as it is: its buttons by the skin's names, the pictures, the tree, and a
# program run from the reader.
disc=$(copy_disc)
note="$HOME/vornelle-powitanie.txt"
rm -f "$note"
run_player "$disc"
win=$(wait_window) || fail "no window mapped; log: $(cat "$WORK/player.log")"
"$PYTHON" "$READER" window "$PLAYER_PID" "$disc" "$win" || fail "the window, read by AT-SPI (above)"
wait_for 100 test -s "$note" || fail "Powitanie did not run after Press on the run button; log: $(cat "$WORK/player.log")"
grep -qF "z folderu: $disc/Programy/Powitanie/" "$note" || fail "wrong folder given: $(cat "$note")"
kill -0 "$PLAYER_PID" 2>/dev/null || fail "player ended; log: $(cat "$WORK/player.log")"
echo "run from the reader ok"
