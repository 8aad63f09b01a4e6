// The routine table. Translation to code comes later: a routine is its name for now.
#include "routines.h"

#include <cstring>

#include "options.h"

std::vector<yRoutine> yRtn;

void yToGrist(const char *name, int)
{
    if (std::strcmp(name, "main") == 0)
        yFsrFlag = 1;
    yRtn.push_back({name});
}
