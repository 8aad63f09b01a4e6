// The routine table: one record per procedure handed to yIR, translated in that order.
#pragma once
#include <string>
#include <vector>

struct yRoutine {
    std::string name;
};

extern std::vector<yRoutine> yRtn;
// Appends the routine NAME (sets yFsrFlag for "main").
void yToGrist(const char *name, int flags);
