// Token lists for the front end and the preprocess-only output (stand-in: the input is copied
// unchanged by lx_input; compile mode reads its input through the parser's stand-in).
#include <cstdio>

#include "mpass.h"

namespace {
bool input_ran = false;
}

int lx_input()
{
    input_ran = true;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
        std::fwrite(buf, 1, n, stdout);
    return 0;
}

tk_token *lx_gettokens() { return nullptr; }

int lx_dotifile() { return input_ran ? 1 : 0; }

int bf_curline() { return 0; }
