#pragma once

// The disc author's tool, vornelle-disc: the whole program, returning its exit status
// (main.cpp is this call).
int DiscToolMain(int argc, char **argv);
