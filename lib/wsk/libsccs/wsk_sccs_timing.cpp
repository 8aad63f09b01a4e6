/*
 * Holds two process-wide stopwatches, each created by its init function and lent out as a raw
 * pointer that callers must not delete.
 */
#include "wsk_sccs_timing.h"

#include <memory>

namespace {
std::unique_ptr<Wsk_timing> smid_watch, table_watch;
}

void wsk_smid_init_timing()
{
    // A repeated call keeps the existing watch and pointers to it.
    if (!smid_watch)
        smid_watch = std::make_unique<Wsk_timing>("    To compute smids:");
}

void wsk_smid_print_timing() { wsk_timing_print(smid_watch.get()); }

Wsk_timing *wsk_smid_timing() { return smid_watch.get(); }

void wsk_table_init_timing()
{
    if (!table_watch)
        table_watch = std::make_unique<Wsk_timing>("    To read delta tables:");
}

void wsk_table_print_timing() { wsk_timing_print(table_watch.get()); }

Wsk_timing *wsk_table_timing() { return table_watch.get(); }
