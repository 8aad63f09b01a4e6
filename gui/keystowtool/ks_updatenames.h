// Update, Nametable: the library's name-table update run in process on the workspaces
// selected on the canvas; its question about a vanished history file is the Uniquification
// dialog.
#pragma once
#include <X11/Intrinsic.h>

#include "wsk_updatenames.h"

// The Uniquification dialog: the question, the candidate names and Ok, Cancel and Help. Made
// on the main window at the first question and kept by the root object.
class ws_sel_uniq_shell_c {
public:
    void create(Widget parent);

    Widget ws_sel_uniq_shell = nullptr;
    Widget ws_sel_uniq_form = nullptr;  // its user data is the job that asks
    Widget sel_list = nullptr;
    Widget info_text = nullptr;
};

// The GUI's update job: its progress text is dropped, its question asked in the dialog.
class Wsk_gui_updatenames : public Wsk_ws_updatenames {
public:
    // MODE 0: the name table; 1: also the files' name histories.
    Wsk_gui_updatenames(Wsk_workspace *ws, int mode);
    void reset();
    void print_string(const char *, ...) override {}
    // The 1-based number of the chosen name; 0 for the "does not exist" item or Cancel (*QUIT 1).
    int choice(Wsk_dupinfo *d, int *quit) override;
    // The question about the vanished history file NAME, the form managed.
    void set_orig(const char *name);
    void clear_list();
    void add_file_to_list(const char *name);

    int answer = -1;  // -1 while the question waits
    int item_count = 0;
    int cancelled = 0;
    int updated = 0;
};

// The menu action on the selected workspaces (MODE as for the job).
void gui_updatenames(int mode);
// True while an update runs (Exit and Quit wait for its question).
bool gui_updatenames_running();
