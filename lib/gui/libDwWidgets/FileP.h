// Private: class and instance records of DwFile, for subclasses.
#pragma once
#include <Xm/ManagerP.h>

#include "File.h"

// The chooser's preferred size (XtInherit in a subclass: the superclass's).
typedef void (*DwFileSizeProc)(Widget, Dimension *, Dimension *);

typedef struct {
    DwFileSizeProc preferred_size;
    XtPointer extension;
} DwFileClassPart;

typedef struct _DwFileClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    DwFileClassPart file_class;
} DwFileClassRec;

extern DwFileClassRec dwFileClassRec;

struct DwFileState;  // entries, children and the resolved texts (File.cpp)

typedef struct {
    String help_volume, help_topic;
    Dimension margin_width, margin_height, horizontal_spacing, vertical_spacing;
    XmString labels[9];
    String current_directory, current_filter, all_files, go_up;
    Boolean multi_select;
    XtCallbackList file_callback, directory_callback, ok_callback, apply_callback, cancel_callback, help_callback;
    Boolean navigate_on_return, show_hidden;

    Dimension preferred_width, preferred_height;
    Boolean compute_width, compute_height;  // no size given by the creator
    DwFileState *state;
} DwFilePart;

typedef struct _DwFileRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    DwFilePart file;
} DwFileRec;

// Runs the class's size method: the preferred size of W.
void _DwFileCalculateSize(Widget w, Dimension *width, Dimension *height);
