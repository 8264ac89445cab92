#!/bin/sh
# Counts to ten in a terminal window, or into a file when there is no terminal.
out="${HOME:-/tmp}/vornelle-zolw.txt"
seq 1 10 > "$out"
if command -v x-terminal-emulator >/dev/null 2>&1; then
    x-terminal-emulator -e sh -c 'for i in $(seq 1 10); do echo "Żółw liczy: $i"; sleep 0.3; done; sleep 2' &
fi
