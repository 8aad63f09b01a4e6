// Opening an experiment into the first window, the Load and Delete choosers.
#ifndef FORGEBAY_AN_OPEN_H
#define FORGEBAY_AN_OPEN_H

#include <X11/Intrinsic.h>

struct Analyzer_window;

// 0 when open and shown; 1 to 7 from the pointer file and directory; 8 when the journal
// failed. A failed open leaves the window as it was.
int open_experiment(const char* name, Analyzer_window* w);
// Shows the status's message in LABEL and returns the status.
int check_return_status(Widget label, int status);
// Resets the Load Experiment chooser and shows it.
void activate_file_chooser(Analyzer_window* w);

void load_notify(Widget, XtPointer window, XtPointer);
void delete_notify(Widget, XtPointer window, XtPointer);
void virtual_chooser_callback(Widget chooser, XtPointer window, XtPointer call);
void delete_exp_callback(Widget chooser, XtPointer window, XtPointer call);

#endif
