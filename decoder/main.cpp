/*
 * Entry point of the decoder: passes the command line to DecoderMain and returns its status.
 */
#include "decoder/DecoderMain.h"

int main(int argc, char **argv)
{
    return DecoderMain(argc, argv);
}
