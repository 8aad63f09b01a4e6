// Private: class and instance records of DwScrolledLabel.
#pragma once
#include <Xm/ManagerP.h>
#include <Xm/RepType.h>

#include "ScrolledLabel.h"

typedef void (*DwScrolledLabelCreateProc)(Widget, Widget, ArgList, Cardinal *);
typedef void (*DwScrolledLabelSizeProc)(Widget, Dimension *, Dimension *);

// Class part shared by all instances. Subclasses may put the inherit marker in the two method
// slots.
typedef struct {
    DwScrolledLabelCreateProc create_widgets;
    DwScrolledLabelSizeProc calculate_size;
    XmRepTypeId scrolled_alignment_id;
} DwScrolledLabelClassPart;

// Each superclass part must come first and in this order, because Xt and Motif access the record
// through their own types.
typedef struct _DwScrolledLabelClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    DwScrolledLabelClassPart scrolled_label_class;
} DwScrolledLabelClassRec;

extern DwScrolledLabelClassRec dwScrolledLabelClassRec;

typedef struct {
    XmString label_string;  // handed to the inner label, not kept
    XmFontList font_list;   // likewise
    unsigned char alignment;
    unsigned char scrolled_alignment;
    int initial_delay;
    int repeat_delay;

    Widget left_arrow;
    Widget right_arrow;
    Widget label;
    // The arrow being pressed, or null; repeat stops when it is null.
    Widget held_arrow;
    // Pending repeat timer, 0 when there is none.
    XtIntervalId timer;
    // Pixels per scroll step, at least 1, renewed when the font changes.
    int step;
} DwScrolledLabelPart;

typedef struct _DwScrolledLabelRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    DwScrolledLabelPart scrolled_label;
} DwScrolledLabelRec;
