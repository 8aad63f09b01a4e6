// Parser (stand-in): takes the preprocessor's token lists to the end of the input.
#include "acgram.h"

#include "mpass/mpass.h"

int yyparse()
{
    while (lx_gettokens()) {
    }
    return 0;
}
