#include "deep_stack.h"
#include "driver.h"

int main(int argc, char **argv) { return run_on_deep_stack(cpass_main, argc, argv); }
