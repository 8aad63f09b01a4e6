// Side door (stand-in): directives are printed in their text form on the stream sdOpen was
// given; with a null stream they are dropped.
#include "sd.h"

namespace {
FILE *sd_stream = nullptr;
}

int sdOpen(FILE *stream)
{
    sd_stream = stream;
    return 0;
}
void sdClose(int, int) {}

void sdXstabsN(int, const char *section, const char *text, int type, int other, int desc, int value)
{
    if (sd_stream)
        std::fprintf(sd_stream, "\t.xstabs\t\"%s\",\"%s\",%d,%d,%d,%d\n", section, text, type, other, desc, value);
}
