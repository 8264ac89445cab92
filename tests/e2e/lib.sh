# Shared steps of the end-to-end scripts: a private X server, the player, screenshots.
# A script runs on a bare X server, or under the window manager that VORNELLE_E2E_WM names
# (openbox), as users run the player.
set -euo pipefail

PLAYER=${1:?usage: $0 <path to vornelle>}
WM=${VORNELLE_E2E_WM:-}
WORK=$(mktemp -d)
PIDS=()

cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Fails at once, naming the Debian package, when a tool the scripts use is missing.
require() {
  local tool package
  for pair in "$@"; do
    tool=${pair%%:*} package=${pair#*:}
    command -v "$tool" >/dev/null || fail "$tool is not installed (Debian package $package)"
  done
}
require Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils xprop:x11-utils import:imagemagick convert:imagemagick \
  dbus-daemon:dbus-daemon

start_x() {
  # -noreset: the server stays up between players (a reset refuses connections a moment).
  exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
  PIDS+=($!)
  local display
  read -r -t 15 display <&3 || fail "Xvfb did not start"
  export DISPLAY=":$display"
  export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy HOME="$WORK/home"
  mkdir -p "$HOME"
  start_session_bus
  case "$WM" in
    "") ;;
    openbox) start_openbox ;;
    *) fail "unknown window manager $WM" ;;
  esac
}

# A session bus of its own, as every desktop session has. Without one, the bus library forks a
# launcher from whichever thread asks first (the sound output's worker, the accessibility
# bridge), and a child forked from a busy sanitized process can hang before its exec.
start_session_bus() {
  local address pid
  { read -r address && read -r pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  [ -n "$address" ] && [ -n "$pid" ] || fail "no session bus"
  PIDS+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS=$address
}

# Openbox with its default settings; ready once it announces itself on the root window.
# A sound server of its own, as a desktop session has (PulseAudio), whose only output is a
# null sink: what is played to it can be recorded back from its monitor (record_sound).
start_sound_server() {
  require pulseaudio:pulseaudio pactl:pulseaudio-utils parec:pulseaudio-utils
  export XDG_RUNTIME_DIR="$WORK/run"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse.sock"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse.sock" \
    -L "module-null-sink sink_name=recorded rate=44100 channels=2" >"$WORK/pulse.log" 2>&1 &
  PIDS+=($!)
  wait_for 100 pactl info >/dev/null 2>&1 || fail "no sound server: $(tail -5 "$WORK/pulse.log")"
  pactl set-default-sink recorded
  export SDL_AUDIODRIVER=pulseaudio
}

# Records $1 seconds of what the sound server plays into the file $2 (16-bit stereo).
record_sound() {
  parec -d recorded.monitor --raw --format=s16le --channels=2 --rate=44100 >"$2" &
  local pid=$!
  PIDS+=("$pid")
  sleep "$1"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The largest sample of a 16-bit recording, and how many samples are louder than $2.
loudness() {
  python3 -c '
import sys, array
a = array.array("h"); a.frombytes(open(sys.argv[1], "rb").read()[: (len(open(sys.argv[1], "rb").read()) // 2) * 2])
print(max((abs(x) for x in a), default=0), sum(1 for x in a if abs(x) > int(sys.argv[2])))' "$1" "$2"
}

start_openbox() {
  require openbox:openbox
  # Its own home, so that the player's stays as the scripts made it.
  mkdir -p "$WORK/wm"
  HOME="$WORK/wm" XDG_CACHE_HOME="$WORK/wm" XDG_CONFIG_HOME="$WORK/wm" openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
  wait_for 100 wm_ready || fail "openbox did not start: $(cat "$WORK/openbox.log")"
}

# The frame a window manager puts around a window: sets FL FR FT FB (0 without one).
frame_extents() {
  local v
  v=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  IFS=, read -r FL FR FT FB <<<"${v:-0,0,0,0}"
}

# Whether a window's outer frame (the window with the frame around it) is centred on the
# 1280 x 800 screen, to the pixel the odd sizes allow.
frame_centred() {
  geometry "$1"; frame_extents "$1"
  local fx=$((WX - FL)) fy=$((WY - FT)) fw=$((WW + FL + FR)) fh=$((WH + FT + FB))
  local ex=$(((1280 - fw) / 2)) ey=$(((800 - fh) / 2))
  [ $((fx - ex)) -ge -1 ] && [ $((fx - ex)) -le 1 ] && [ $((fy - ey)) -ge -1 ] && [ $((fy - ey)) -le 1 ] \
    || { echo "frame ${fw}x${fh} at $fx,$fy, centred would be $ex,$ey" >&2; return 1; }
}

# A copy of the player's disc folder, to run or change.
copy_disc() {
  local dest="$WORK/${1:-disc}"
  cp -a "$(dirname "$PLAYER")" "$dest"
  echo "$dest"
}

# Waits up to $1 tenths of a second for a command to succeed.
wait_for() {
  local tries=$1; shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Starts the player of a disc folder; sets PLAYER_PID.
run_player() {
  "$1/vornelle" >"$WORK/player.log" 2>&1 &
  PLAYER_PID=$!
  PIDS+=("$PLAYER_PID")
}

# The process ids of $1's children whose command is $2, or whose command line names $2 (a
# program started through the dynamic loader); zombies included.
children_named() {
  local parent=$1 name=$2 stat rest fields pid cmdline
  for stat in /proc/[0-9]*/stat; do
    read -r rest <"$stat" 2>/dev/null || continue
    read -r -a fields <<<"${rest##*) }"
    [ "${fields[1]:-}" = "$parent" ] || continue
    pid=${stat#/proc/}; pid=${pid%/stat}
    case "$rest" in
      *"($name) "*) echo "$pid" ;;
      *) cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)
         case "$cmdline" in *"/$name "*) echo "$pid" ;; esac ;;
    esac
  done
  return 0
}

# The first child of the player named $1 (see children_named), waiting up to 5 s; empty when
# none came.
player_child() {
  local pid=""
  for _ in $(seq 1 50); do
    pid=$(children_named "$PLAYER_PID" "$1" | head -n1)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  echo "$pid"
}

# The player's visible window id, waiting up to 10 s.
wait_window() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$PLAYER_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Geometry of a window on the screen, without a window manager's frame: sets WX WY WW WH.
# (xwininfo's absolute place stays right where a window manager has reparented the window.)
geometry() {
  eval "$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *\(-\?[0-9]*\)$/WX=\1/p;s/^ *Absolute upper-left Y: *\(-\?[0-9]*\)$/WY=\1/p;s/^ *Width: *\([0-9]*\)$/WW=\1/p;s/^ *Height: *\([0-9]*\)$/WH=\1/p')"
}

# The window that X finds at a screen point (what the pointer would be over). Under a window
# manager the pointer is over the frame: the client inside it (the window with WM_STATE).
window_at() {
  xdotool mousemove "$1" "$2"
  local w c root
  w=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  root=$(printf '%d' "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')")
  if [ -n "$WM" ] && [ "$w" != "$root" ]; then
    for c in $(printf '0x%x' "$w") $(xwininfo -tree -id "$w" 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
      xprop -id "$c" WM_STATE 2>/dev/null | grep -q "window state" && { printf '%d\n' "$c"; return 0; }
    done
  fi
  echo "$w"
}

# The colour of a screen pixel as #rrggbb.
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n '2s/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

# Whether two #rrggbb colours differ by at most tol in every channel.
near() {
  local a=$1 b=$2 tol=${3:-24} i
  for i in 1 3 5; do
    local x=$((16#${a:$i:2})) y=$((16#${b:$i:2}))
    [ $(( x > y ? x - y : y - x )) -le "$tol" ] || return 1
  done
}

# The player's windows besides the main one: whether one is viewable, its opacity, and one by
# its title.
OPAQUE=4294967295

viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}
hidden() { ! viewable "$1"; }

# The window's opacity as a number (opaque when the property is absent).
opacity() {
  local v
  v=$(xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
  echo "${v:-$OPAQUE}"
}
opaque() { [ "$(opacity "$1")" = "$OPAQUE" ]; }

# The player's first viewable window whose title matches $1 and whose id is not among the
# rest of the arguments; empty when there is none.
player_window() {
  local pattern=$1 w; shift
  for w in $(xdotool search --all --onlyvisible --pid "$PLAYER_PID" --name "$pattern" 2>/dev/null || true); do
    [[ " $* " == *" $w "* ]] && continue
    echo "$w"
    return 0
  done
}

# Waits up to $1 tenths of a second for such a window (pattern and exclusions follow) and
# prints its id.
wait_player_window() {
  local tries=$1 w; shift
  for _ in $(seq 1 "$tries"); do
    w=$(player_window "$@")
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$PLAYER_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
