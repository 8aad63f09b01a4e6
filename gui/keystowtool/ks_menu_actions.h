// The main window's File and Edit actions on the selected workspaces: loading their parents
// or children and the delete action's refusal.
#pragma once
#include <X11/Intrinsic.h>

#include "wsk_workspace.h"

// Load Parent and Load Children of the File menu and the canvas popup menu.
void load_parent_workspace(Widget, XtPointer, XtPointer);
void load_child_workspace(Widget, XtPointer, XtPointer);

// A new list with copies of the workspaces of CHILDREN whose metadata directory exists.
Wsk_list_ptr<Wsk_wslist> get_existing_children(const Wsk_wslist *children);

// The Delete items (0: with the sources, 1: the metadata directories only): the Delete
// Confirmation dialog for the selection. With nothing selected the error dialog and the left
// footer say so.
void gui_stubs_delete_workspaces(int which);
