// The Segments Included from Files dialog: the list's changes recorded as pending choices of
// the window's coverage, Apply, Reset, Select All and Clear All, and recomputing the windows
// with an applied coverage.
#ifndef FORGEBAY_AN_SEGMENTS_H
#define FORGEBAY_AN_SEGMENTS_H

#include <X11/Intrinsic.h>

struct Analyzer_window;
class Program_coverage;

// Attaches the dialog's handlers (the buttons by name under the dialog's form).
void init_segment_handlers(Analyzer_window* w);
// The list shows the coverage's included segments selected.
void redraw_cov_win(Analyzer_window* w, const Program_coverage* coverage);
// The window and every further window recompute with the changed coverage.
void redraw_analyzer_win(Analyzer_window* w);

#endif
