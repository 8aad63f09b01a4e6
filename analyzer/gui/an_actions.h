// The OK actions of the Export, Print, Print Summary and Create Mapfile dialogs, and the
// outside programs they run.
#ifndef FORGEBAY_AN_ACTIONS_H
#define FORGEBAY_AN_ACTIONS_H

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

struct Analyzer_window;

// Runs ARGV as one word each (ARGV[0] searched along PATH when SEARCH), standard error
// discarded, standard output into OUT_PATH (created or emptied) unless it is empty; true when
// the program exited with status 0.
bool run_program(const std::vector<std::string>& argv, bool search, const std::string& out_path);

// Call data of the two print callbacks: a DwPrintCallbackStruct.
void exp_ok_notify(Widget ok, XtPointer window, XtPointer);
void print_ok_notify(Widget print, XtPointer window, XtPointer record);
void sum_ok_notify(Widget print, XtPointer window, XtPointer record);
// Experiment > Create Mapfile...: the Use Samples field takes the Include Samples text.
void create_mf_notify(Widget, XtPointer window, XtPointer);
void cmf_ok_notify(Widget ok, XtPointer window, XtPointer);

// Attaches the five actions with the window as client data.
void init_action_handlers(Analyzer_window* w);

#endif
