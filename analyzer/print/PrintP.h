// Private: class and instance records of DwPrint.
#pragma once
#include "DwDialogP.h"
#include "Print.h"

typedef struct {
    XtPointer extension;
} DwPrintClassPart;

typedef struct _DwPrintClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    DwDialogClassPart dialog_class;
    DwPrintClassPart print_class;
} DwPrintClassRec;

extern DwPrintClassRec dwPrintClassRec;

typedef struct {
    unsigned char orientation;
    unsigned char paper_size;
    Boolean destroy_on_close;
    String chooser_title;
    XmFontList three_dots_font;
    XmFontList bold_font_list;
    XtCallbackList print_callback;
    XtCallbackList paper_size_changed_callback;
    XtCallbackList orientation_changed_callback;
    Boolean no_resize_controls;
    Boolean use_paper_size_control;
    Boolean use_orientation_control;

    int destination;
    Widget form, caption, label, frame, inner_form;
    Widget printer_toggle, printer_text, file_toggle, file_text, dots;
    Widget paper_label, paper_option, orientation_label, orientation_option;
    Widget paper_buttons[3];        // by paper size - 1
    Widget orientation_buttons[2];  // by orientation - 1
    Widget chooser;
} DwPrintPart;

typedef struct _DwPrintRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmBulletinBoardPart bulletin_board;
    DwDialogPart dialog;
    DwPrintPart print;
} DwPrintRec;

// Shared by the dialog's modules.
void DwPrintSetMessage(Widget w, const char *message);
// Empties the message unless the client added a work area of its own.
void DwPrintClearMessage(Widget w);
// The print dialog CHILD belongs to.
Widget DwPrintOf(Widget child);
// The "..." button: opens the file chooser on "file_text".
void DwPrintChooserAction(Widget button, XtPointer, XtPointer);
