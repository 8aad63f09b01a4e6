// ferryin: brings the changes of a parent workspace into a child.
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "wsk_ferryin.h"
#include "wsk_program.h"
#include "wsk_startup.h"
#include "wsk_timing.h"

namespace {
const char version_text[] = "Crewline 2.1 12/16/98";
}

int main(int argc, char **argv)
{
    if (int status = wsk_program_start(argc, argv, version_text, "keystow"); status >= 0)
        return status;
    libsccs_init();
    Wsk_cleanup context(argc);
    context.init("ferryin", argc, argv);

    int status;
    {
        Wsk_ferryin ferryin(argc, argv);
        ferryin.command();
        status = ferryin.exit_status();
    }
    libksm_fini();
    libsccs_fini();
    wsk_malloc_print_timing();
    return status;
}
