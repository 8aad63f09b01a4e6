// Parser (stand-in): reads the input to its end.
#include <cstdio>

#include "acgram.h"

int yyparse()
{
    char buf[4096];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    return 0;
}
