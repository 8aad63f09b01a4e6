// The main of a transaction program: version, file-creation mask, run directory,
// catalogues, then one transaction of class T built from the command line.
#pragma once
#include "ksm_services.h"
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "wsk_startup.h"
#include "wsk_timing.h"

template <class T> int wsk_transaction_main(int argc, char **argv, const char *context_name)
{
    if (wsk_check_if_invoked_for_version(argc, argv, "Crewline 2.1 12/16/98"))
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
    context.init(context_name, argc, argv);

    int status;
    {
        T transaction(argc, argv);
        transaction.command();
        status = transaction.exit_status();
    }
    libksm_fini();
    libsccs_fini();
    wsk_malloc_print_timing();
    return status;
}
