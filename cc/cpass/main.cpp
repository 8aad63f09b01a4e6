#include "driver.h"

int main(int argc, char **argv) { return cpass_main(argc, argv); }
