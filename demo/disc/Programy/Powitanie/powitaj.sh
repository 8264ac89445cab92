#!/bin/sh
# Greets the user: writes a note with the date into the home folder and shows it if it can.
# The player passes the folder of this script as the one argument.
note="${HOME:-/tmp}/vornelle-powitanie.txt"
printf 'Witaj! Uruchomiono z folderu: %s\nData: %s\n' "$1" "$(date '+%Y-%m-%d %H:%M:%S')" > "$note"
if command -v xmessage >/dev/null 2>&1; then
    xmessage -center -file "$note" &
fi
