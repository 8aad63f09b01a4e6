// Directive callback (stand-in): of the pragmas only pack is read; other directives are ignored.
#include "sharp.h"

#include "mpass/token.h"
#include "sh_pack.h"

int sh_proc(int code, tk_token *tokens)
{
    if (code == 3 && tokens && tokens->kind == tk_id && tk_is(tokens, "pack"))
        sh_pack(tokens->next);
    return 0;
}
