#include "app/Unit1.h"

int main(int argc, char **argv)
{
    return VornelleMain(argc, argv);
}
