#include "stmt.h"

#include <cstdio>
#include <vector>

#include "allo.h"
#include "decl.h"
#include "mpass/mpass.h"
#include "options.h"
#include "sym.h"

void sm_begf()
{
    if (!ir_fparam)
        al_begf();
    al_s_fcode();
    int f = getcurrfun();
    if (!prot_flag || !f)
        return;
    const Symbol &fs = sy_entry(f);
    if (!(ty_word(fs.type) & TF_FUNC) || ty_hasproto(fs.type) || !(fs.flags & SY_DEFINED))
        return;
    std::vector<int> params;
    for (int i = 0; dcl_g_arg(i); ++i)
        params.push_back(dcl_g_arg(i));
    dump_prototype(f, params, mout ? mout : stdout);
}

void sm_endf() {}
