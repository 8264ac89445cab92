#!/usr/bin/env bash
# A disc whose player has no execute permission (mounted without it, or burned without its mode)
# is started through the dynamic loader: the player still takes its root from its own folder, not
# the loader's. Checked for both ways of starting, on a copy of the disc.
source "$(dirname "$0")/lib.sh"
require readelf:binutils

LOADER=$(readelf -l "$PLAYER" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
[ -x "$LOADER" ] || fail "the player names no dynamic loader that exists ($LOADER)"
start_x

disc=$(copy_disc)

# Directly: the window comes up.
run_player "$disc"
wait_window >/dev/null || fail "started directly, the player showed no window: $(cat "$WORK/player.log")"
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true

# Through the loader, the player without its execute bit: the same window, from the disc's Dane.
chmod a-x "$disc/vornelle"
[ ! -x "$disc/vornelle" ] || fail "the copy kept its execute bit"
(cd / && exec "$LOADER" "$disc/vornelle") >"$WORK/player.log" 2>&1 &
PLAYER_PID=$!; PIDS+=("$PLAYER_PID")
id=$(wait_window) || fail "started through the loader, the player showed no window: $(cat "$WORK/player.log")"
geometry "$id"
[ "$WW" -gt 400 ] || fail "started through the loader, the window is not the skin's size (${WW}x$WH)"
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true

# Through the loader with a relative path, started from the disc's root.
(cd "$disc" && exec "$LOADER" ./vornelle) >"$WORK/player.log" 2>&1 &
PLAYER_PID=$!; PIDS+=("$PLAYER_PID")
wait_window >/dev/null || fail "started through the loader as ./vornelle, no window: $(cat "$WORK/player.log")"
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true

# A disc burned without modes, packed: the music decoder in the support folder without an
# execute bit either. The music still plays, from a decoder started through the loader.
mkdir -p "$disc/.vornelle"
mv "$disc/vornelle-decode" "$disc/.vornelle/vornelle-decode"
chmod 0444 "$disc/.vornelle/vornelle-decode"
(cd / && exec "$LOADER" "$disc/vornelle") >"$WORK/player.log" 2>&1 &
PLAYER_PID=$!; PIDS+=("$PLAYER_PID")
wait_window >/dev/null || fail "with the decoder in .vornelle, no window: $(cat "$WORK/player.log")"
decoder=$(player_child vornelle-decode)
[ -n "$decoder" ] || fail "no decoder started from .vornelle without its execute bit: $(cat "$WORK/player.log")"
sleep 1
count=$(xdotool search --onlyvisible --pid "$PLAYER_PID" | wc -l)
[ "$count" = 1 ] || fail "$count windows: a box beside the main window? $(cat "$WORK/player.log")"
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true

echo "PASS: started directly and through the loader ($LOADER), the player finds its own Dane and its decoder"
