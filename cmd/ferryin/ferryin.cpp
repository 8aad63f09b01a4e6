// ferryin: brings the changes of a parent workspace into a child.
#include "ksm_services.h"
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "wsk_ferryin.h"
#include "wsk_startup.h"
#include "wsk_timing.h"

namespace {
const char version_text[] = "Crewline 2.1 12/16/98";
}

int main(int argc, char **argv)
{
    if (wsk_check_if_invoked_for_version(argc, argv, version_text))
        return 0;
    umask_save();
    wsk_init(argv[0]);
    const char *run_dir = nullptr;
    if (wsk_find_run_dir(&run_dir)) {
        libksm_print_cwd_error();
        return 255;
    }
    libksm_init();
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
