// Code generator (stand-in).
#include "quarn.h"

void yInit(int, char **) {}
void ySideDoor(const char *) {}
void yShutDown() {}
