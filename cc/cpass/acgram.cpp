// Parser (stand-in): reads every token of the unit through the lexer; an empty unit is warning
// 219.
#include "acgram.h"

#include "cpass_msgs.h"
#include "err.h"
#include "lex.h"
#include "trees.h"

int yyparse()
{
    bool empty = true;
    while (yylex()) {
        empty = false;
        t1free(yylval.node);
    }
    if (empty)
        ac_werr(E_EMPTY_TRANSLATION_UNIT, 0);
    return 0;
}
