/*
 * Sets Pack_align, in bits, from the number in parentheses: pack(2) gives 16, and pack() goes back
 * to 0.
 */
#include "sh_pack.h"

#include "cpass_msgs.h"
#include "err.h"
#include "lex.h"
#include "sh_cursor.h"
#include "types.h"

void sh_pack(Sh_cursor &in)
{
    if (!in.take_if(T_LP)) {
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_PACK);
        return;
    }
    if (in.take_if(T_RP)) {
        Pack_align = 0;
        return;
    }
    long n = 0;
    if (!in.integer(n) || !in.take_if(T_RP)) {
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_PACK);
        return;
    }
    if (n == 1 || n == 2) {
        Pack_align = static_cast<int>(n * 8);
        return;
    }
    wlerr(in.line(), E_BAD_PRAGMA_PACK_VALUE, static_cast<int>(n));
    // A larger power of two such as 4 warns and resets the packing; 3 warns and leaves it
    // unchanged.
    if (n > 2 && (n & (n - 1)) == 0)
        Pack_align = 0;
}
