// SPDX-License-Identifier: MIT
#include "kitprep.h"

// Passes the command line to KitprepMain unchanged; its return value becomes the exit code.
int main(int argc, char** argv) { return kitprep::KitprepMain(argc, argv); }
