// Data and section output and the code of statements (stand-ins: trees are freed, labels counted).
#include "code.h"

void cg_filename(const char *) {}
void cg_begfile() {}
void cg_ident(const char *) {}

int getlab()
{
    static int last = 0;
    return ++last;
}

void cg_ecode(ND1 *tree) { t1free(tree); }
void cg_deflab(int) {}
void cg_goto(int) {}
void cg_swbeg(ND1 *tree) { t1free(tree); }
void cg_swcase(std::int64_t, int) {}
void cg_swend(int) {}
