// Private: class and instance records of DwHelpCascadeButton.
#pragma once
#include <Xm/CascadeBP.h>
#include <vector>

#include "DwHelp.h"
#include "HelpCascadeButton.h"
#include "HelpMenuModel.h"

// The single pointer gives the part a member, which a C struct needs, and follows the Xt custom of
// an extension slot.
typedef struct {
    XtPointer extension;
} DwHelpCascadeButtonClassPart;

// Xt reads a class record through its superclasses' layouts, so the parts must run from Core down
// to CascadeButton, with this widget's own part last.
typedef struct _DwHelpCascadeButtonClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    XmLabelClassPart label_class;
    XmCascadeButtonClassPart cascade_button_class;
    DwHelpCascadeButtonClassPart help_cascade_button_class;
} DwHelpCascadeButtonClassRec;

extern DwHelpCascadeButtonClassRec dwHelpCascadeButtonClassRec;

// The twelve help entries, in the order of their resources.
enum { DW_ENTRY_OVERVIEW, DW_ENTRY_TASKS, DW_ENTRY_REFERENCE, DW_ENTRY_TUTORIAL, DW_ENTRY_SHORTCUTS,
       DW_ENTRY_RELEASE_NOTES, DW_ENTRY_ONLINE_DOC, DW_ENTRY_USING_HELP, DW_ENTRY_SPARE1, DW_ENTRY_SPARE2,
       DW_ENTRY_SPARE3, DW_ENTRY_SPARE4, DW_ENTRY_COUNT };
// The fifteen menu items, in menu order.
enum { DW_ITEM_COUNT = 15 };

typedef struct {
    unsigned char dialog_type;
    Boolean new_dialog;
    Boolean destroy_on_close;
    XmString label;
    String topic;
    Boolean managed;
    unsigned char help_type;
} DwHelpEntryResources;

// Comment-box texts passed through.
enum { DW_CT_HEADER, DW_CT_WINDOW_LABEL, DW_CT_TOGGLE, DW_CT_SEND, DW_CT_FAX, DW_CT_SEND_BUTTON, DW_CT_PRINT_BUTTON,
       DW_CT_CANCEL_BUTTON, DW_CT_HELP_BUTTON, DW_CT_COUNT };

typedef struct {
    // Indexed by DW_ENTRY_*, so it has 12 elements; a new entry has to go before DW_ENTRY_COUNT in
    // the enum to get a slot.
    DwHelpEntryResources entries[DW_ENTRY_COUNT];
    Widget spare_widgets[4];
    XmString on_item_label, send_comments_label, about_label;
    Boolean on_item_managed, send_comments_managed, about_managed;
    String help_title, help_volume, on_items;
    int small_rows, small_columns, medium_rows, medium_columns, large_rows, large_columns;
    int separator1, separator2;
    XtCallbackList spare_callbacks[4];
    XtCallbackList app_link_callback;
    unsigned char comment_topic;
    // Indexed by DW_CT_*, from DW_CT_HEADER at 0 to DW_CT_HELP_BUTTON at 8.
    XmString comment_texts[DW_CT_COUNT];
    Dimension comment_margin_width, comment_margin_height;
    String email_address, app_name, app_version, comment_box_title;
    String splash_title, splash_version, splash_copyright, splash_overview_topic, video_command, versions_command;
    Boolean use_versions_button, use_overview_button, use_video_button;

    Widget pulldown;
    Widget items[DW_ITEM_COUNT];
    Widget separators[2];
    Widget shell;
    Widget comment_shell, comment_box;
    Widget splash;
    // Held by pointer because Xt allocates the instance record as raw memory and runs no C++
    // constructors, so a vector stored by value would never be constructed.
    std::vector<DwOnItem> *on_item_list;
    XtIntervalId restore_timer, menu_timer;  // pending start-up timers, 0 once run
} DwHelpCascadeButtonPart;

// Core comes first and the parts keep the class record's order, so a Widget can be cast to this
// type and superclass code finds its fields at the expected offsets.
typedef struct _DwHelpCascadeButtonRec {
    CorePart core;
    XmPrimitivePart primitive;
    XmLabelPart label;
    XmCascadeButtonPart cascade_button;
    DwHelpCascadeButtonPart help;
} DwHelpCascadeButtonRec;
