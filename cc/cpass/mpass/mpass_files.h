// The preprocessor's file state and its fatal report (inside mpass).
#pragma once

// Pushes the primary input (null: standard input, "<stdin>").
void fl_push_primary(const char *name);
// Message N, a blank, NAME, ": " and the system's text of errno; label "fatal"; exit status 2.
[[noreturn]] void fl_fatal_name(int n, const char *name);
