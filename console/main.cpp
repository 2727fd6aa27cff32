/*
 * Passes the arguments to kelmux_main, whose result becomes the exit status.
 */
#include "console/command_line.h"

int main(int argc, char** argv) { return kelmux_main(argc, argv); }
