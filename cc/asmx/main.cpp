/*
 * Hands the command line to asmx_main and returns its result as the exit status.
 */
#include "driver.h"

int main(int argc, char **argv) { return asmx_main(argc, argv); }
