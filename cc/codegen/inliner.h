// Inline-template files (-il): assembler text put in place of calls to named functions.
#pragma once
#include <string>

void yInlinerAddFile(const std::string &file);
// Reads every file added, in order; the first template of a name wins.
void yInlinerReadFiles();
// The string-pool offset of NAME's template body, or -1.
long yLookupTemplate(const char *name);
void yInlinerCleanup();
