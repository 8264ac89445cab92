/*
 * Hands the arguments to VornelleMain and returns its exit code.
 */
#include "app/VornelleMain.h"

int main(int argc, char **argv)
{
    return VornelleMain(argc, argv);
}
