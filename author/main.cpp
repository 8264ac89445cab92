/*
 * The program's entry point passes argc and argv unchanged to DiscToolMain and exits with its
 * result.
 */
#include "author/DiscToolMain.h"

int main(int argc, char **argv)
{
    return DiscToolMain(argc, argv);
}
