// Private: class and instance records of DwCommentBox.
#pragma once
#include "CommentBox.h"
#include "DwDialogP.h"

// Signatures of the three class methods in the class part below. A form is passed to the last one,
// so it works on a child container rather than on the comment box itself.
typedef void (*DwCommentBoxCreateProc)(Widget w, Widget request, ArgList args, Cardinal *count);
typedef void (*DwCommentBoxAttachProc)(Widget w);
typedef void (*DwCommentBoxPlaceProc)(Widget form);

typedef struct {
    DwCommentBoxCreateProc create_widgets;
    DwCommentBoxAttachProc set_attachments;
    // Places the managed children of a form side by side in proportion to their widths.
    DwCommentBoxPlaceProc place_side_by_side;
    XtPointer extension;
} DwCommentBoxClassPart;

// Xt and Motif read this record through the class types of its ancestors, so the inherited parts
// must stay in chain order from Core to DwDialog, with the comment box's own part last.
typedef struct _DwCommentBoxClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    DwDialogClassPart dialog_class;
    DwCommentBoxClassPart comment_box_class;
} DwCommentBoxClassRec;

extern DwCommentBoxClassRec dwCommentBoxClassRec;

typedef struct {
    unsigned char comment_topic;
    XmString header_text, window_label_text, toggle_text, send_text, fax_text;
    Dimension margin_width, margin_height, label_spacing;
    String email_address, app_name, app_version;
    XmString send_label, print_label, cancel_label, help_label;

    Widget panel, option_menu, topic_buttons[12], text, toggle, system_info;
    XtWorkProcId gathering;
    int step;
    String saved_info;
} DwCommentBoxPart;

// The same prefix rule holds for instances: a new field belongs in DwCommentBoxPart, because one
// placed between the inherited parts would shift the offsets that the superclasses use.
typedef struct _DwCommentBoxRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmBulletinBoardPart bulletin_board;
    DwDialogPart dialog;
    DwCommentBoxPart comment_box;
} DwCommentBoxRec;
