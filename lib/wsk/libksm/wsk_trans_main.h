// The main of a transaction program: version, file-creation mask, run directory,
// catalogues, then one transaction of class T built from the command line.
#pragma once
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "wsk_program.h"
#include "wsk_startup.h"
#include "wsk_timing.h"

template <class T> int wsk_transaction_main(int argc, char **argv, const char *context_name)
{
    if (int status = wsk_program_start(argc, argv, "Crewline 2.1 12/16/98", "keystow"); status >= 0)
        return status;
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
