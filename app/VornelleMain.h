#pragma once

// The player, vornelle: the whole program, returning its exit code (main.cpp is this call).
int VornelleMain(int argc, char **argv);
