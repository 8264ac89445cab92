#!/bin/sh
# Shows the time in a terminal window.
if command -v x-terminal-emulator >/dev/null 2>&1; then
    x-terminal-emulator -e sh -c 'date; sleep 5' &
fi
