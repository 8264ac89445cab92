#!/usr/bin/env bash
# The real player on the sample disc with a real sound server: its music reaches the server,
# recorded back from the server's null sink; meanwhile the player's process maps no music
# decoder (the server's client library may bring the sound file library along for its own
# sample cache, and only then may it be mapped), and the decoder process that plays the track
# runs confined.
source "$(dirname "$0")/lib.sh"
require readelf:binutils
start_x
start_sound_server

disc=$(copy_disc)
run_player "$disc"
wait_window >/dev/null || fail "no window mapped; log: $(cat "$WORK/player.log")"

# The decoder of the track that plays: confined by its filter, without new privileges.
decoder=""
for _ in $(seq 1 50); do
  for pid in $(children_named "$PLAYER_PID" vornelle-decode); do
    grep -q '^State:[[:space:]]*[RS]' "/proc/$pid/status" 2>/dev/null && decoder=$pid
  done
  [ -n "$decoder" ] && break
  sleep 0.1
done
[ -n "$decoder" ] || fail "no running decoder process; log: $(cat "$WORK/player.log")"
# The process is found as soon as it exists, which may be before it has loaded its libraries
# and confined itself (it does so before it reads the track): it has five seconds to get there.
for _ in $(seq 1 50); do
  grep -q '^Seccomp:[[:space:]]*2' "/proc/$decoder/status" 2>/dev/null && break
  sleep 0.1
done
grep -q '^Seccomp:[[:space:]]*2' "/proc/$decoder/status" || fail "the decoder runs without its filter: $(grep Seccomp "/proc/$decoder/status")"
grep -q '^NoNewPrivs:[[:space:]]*1' "/proc/$decoder/status" || fail "the decoder may gain privileges"
echo "decoder confined"

maps=$(cat "/proc/$PLAYER_PID/maps")
if grep -E '/lib(modplug|fluidsynth|SDL2_mixer|instpatch|vorbisfile|opusfile)[^/]*$' <<<"$maps"; then
  fail "the player maps a music decoder"
fi
if grep -q '/libsndfile' <<<"$maps" && ! grep -q '/libpulsecommon' <<<"$maps"; then
  fail "the player maps the sound file library without the sound server's client library"
fi
echo "the player maps no decoder"

# Four seconds of whatever tracks come (they follow one another): sound, not silence.
record_sound 4 "$WORK/recorded.raw"
read -r peak loud < <(loudness "$WORK/recorded.raw" 1000)
[ "$(stat -c %s "$WORK/recorded.raw")" -gt 100000 ] || fail "nothing recorded from the sound server"
[ "$loud" -gt 1000 ] || fail "no music reached the sound server (peak $peak, $loud loud samples)"
echo "music heard: peak $peak, $loud loud samples"
# SDL and the sound server's libraries are opened when music first plays, never linked: the
# loader would map them all, from the disc, before the first frame.
if readelf -d "$PLAYER" | grep -E 'NEEDED.*\[lib(SDL2|pulse|sndfile|asound)'; then
  fail "the player links the sound output's libraries"
fi
grep -qE '/libSDL2-2\.0\.so\.0[.0-9]*$' "/proc/$PLAYER_PID/maps" || fail "music plays, but SDL is not mapped"
echo "SDL opened when needed"
kill -0 "$PLAYER_PID" || fail "the player ended: $(cat "$WORK/player.log")"
echo "sound ok"
