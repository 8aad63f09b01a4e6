// Side door (stand-in).
#include "sd.h"

int sdOpen(FILE *) { return 0; }
void sdClose(int, int) {}
