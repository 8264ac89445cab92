#pragma once

// The decoder process: decodes one music file into the sound stream and ends.
//
//   vornelle-decode KIND RATE [FONT-NAME ...]
//
// KIND is sampled, midi or module (decoder/Decode.h), RATE the player's output rate. The file
// is descriptor 0, the stream goes to descriptor 1, and a MIDI file's sound fonts are
// descriptors 3, 4, ... in the order of their names. Everything else is closed, and the
// process confines itself (decoder/Confine.h) before it reads a byte of any of them.
// Exit status: 0 when the stream ended with END or FAIL, 1 when the player stopped reading,
// 2 for a wrong call.
int DecoderMain(int argc, char **argv);
