// Private: class, instance and constraint records of DwDialog.
#pragma once
#include <Xm/BulletinBP.h>

#include "DwDialog.h"

typedef struct {
    XtPointer extension;
} DwDialogClassPart;

// Xt reads a subclass record through pointers to its superclass records, so the parts must stay in
// class order from Core down, with this widget's own part last.
typedef struct _DwDialogClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    DwDialogClassPart dialog_class;
} DwDialogClassRec;

extern DwDialogClassRec dwDialogClassRec;

// The values index button_labels, button_managed and buttons. DW_BUTTON_COUNT must stay last: it
// is 7 here, and an enumerator added before it lengthens all three arrays.
enum { DW_BUTTON_OK, DW_BUTTON_APPLY, DW_BUTTON_CANCEL, DW_BUTTON_SPARE1, DW_BUTTON_SPARE2, DW_BUTTON_HELP,
       DW_BUTTON_SPARE3, DW_BUTTON_COUNT };

typedef struct {
    XmString msg_label;
    XmString button_labels[DW_BUTTON_COUNT];
    Boolean button_managed[DW_BUTTON_COUNT];
    // The help button has no list of its own here, since XmManagerPart already carries the help
    // callback.
    XtCallbackList ok_callback, apply_callback, cancel_callback, spare1_callback, spare2_callback, spare3_callback;
    unsigned char help_type;
    String help_topic;
    unsigned char help_dialog_type;
    String help_volume;
    int small_rows, small_columns, medium_rows, medium_columns, large_rows, large_columns;

    Widget instigator;
    Widget message_area;
    Widget separator;
    Widget buttons[DW_BUTTON_COUNT];
    Widget work_area;
    Widget internal_work_area;
    Dimension preferred_width;
    Dimension preferred_height;
} DwDialogPart;

// The instance parts follow the same order as the class parts, for the same reason.
typedef struct _DwDialogRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmBulletinBoardPart bulletin_board;
    DwDialogPart dialog;
} DwDialogRec;

typedef struct {
    unsigned char child_type;
} DwDialogConstraintPart;

// Constraint parts begin with XmManager's because Core and Composite define none.
typedef struct _DwDialogConstraintRec {
    XmManagerConstraintPart manager;
    XmBulletinBoardConstraintPart bulletin_board;
    DwDialogConstraintPart dialog;
} DwDialogConstraintRec, *DwDialogConstraint;
