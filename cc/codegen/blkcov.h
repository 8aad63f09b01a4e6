// Block coverage: a 64-bit counter at the first line of every block that can be entered.
// Style 1 (-t FILE) lists the counters' lines in the .d file and registers them through
// __bb_init_func at each entry; style 2 (-xanew OBJ) keeps names, pairs and counters in the
// object, registered from .init through __bb_init_func2.
#pragma once
#include <cstdio>
#include <string>

void yBlkcovInit();
void yBlkcov();
void yBlkcovShutDown();
void yBlkcov2Init();
void yBlkcov2();
void yBlkcov2ShutDown();

// Style 1: the .d file's text, one "%d 0\n" line per counter.
const std::string &yBlkcovDotd();
// Style 1: whether the File name NAME qualifies for the .d file DOTD (both as written).
bool yBlkcovFileMatches(const std::string &name, const std::string &dotd);
// Style 2: the .init call of __bb_init_func2 as assembly text.
void yBlkcov2InitText(FILE *out);
// Style 2: the coverage structure's symbol and the start-up entry the .init call passes it
// to; false when the unit has no structure.
bool yBlkcov2Startup(int &structure_symbol, int &entry);
