/*
 * Supplies the library's message texts from one catalogue object, made on first use, and passes
 * the built-in default along with each look-up.
 */
#include "libksm_cat.h"

#include <cstdio>

#include "cmdname.h"
#include "libksm_msgs.h"
#include "msgcat.h"

namespace {
Wsk_catalogue &catalogue()
{
    static Wsk_catalogue cat;
    return cat;
}
}

int libksm_init() { return catalogue().open_when_nlspath_set(libksm_catalogue_name); }

void libksm_fini() { catalogue().close(); }

const char *libksm_text(int number)
{
    return catalogue().text(libksm_catalogue_set, number, libksm_default(number));
}

void libksm_print_cwd_error()
{
    const char *base = wsk_get_base_cmdname();
    std::fflush(stdout);
    // The message text is itself the format, so a translation must keep its single string
    // argument.
    std::fprintf(stderr, libksm_text(KSM_NO_CURRENT_DIRECTORY), base ? base : "");
}
