/*
 * Hands the command line to lintpass_run and returns its result.
 */
#include "lintpass.h"

int main(int argc, char **argv) { return lintpass_run(argc, argv); }
