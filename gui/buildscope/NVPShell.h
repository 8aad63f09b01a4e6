// The window of the name-value pair editor: a list of NAME=VALUE pairs with name and value
// fields and their buttons, and a lower pane with a filtered second list. Every widget
// callback forwards to a virtual operation of the object given as client data.
#pragma once
#include "xd_widget.h"

class nvp_shell_c : public xd_XmDialog_c {
public:
    virtual void create(Widget parent, const char *name = nullptr);

    virtual void onFilter(Widget, XtPointer) = 0;
    virtual void onMore(Widget, XtPointer) = 0;
    virtual void onPut(Widget, XtPointer) = 0;
    virtual void onExtendedSelection(Widget, XtPointer) = 0;
    virtual void onChange(Widget, XtPointer) = 0;
    virtual void onDelete(Widget, XtPointer) = 0;
    virtual void onDeleteAll(Widget, XtPointer) = 0;
    virtual void onClear(Widget, XtPointer) = 0;
    virtual void onOk(Widget, XtPointer) = 0;
    virtual void onApply(Widget, XtPointer) = 0;
    virtual void onCancel(Widget, XtPointer) = 0;
    virtual void onHelp(Widget, XtPointer) = 0;
    virtual void onAdd(Widget, XtPointer) = 0;
    virtual void onValueActivate(Widget, XtPointer) = 0;
    virtual void onValueFocus(Widget, XtPointer) = 0;
    virtual void onNameActivate(Widget, XtPointer) = 0;
    virtual void onNameFocus(Widget, XtPointer) = 0;

    Widget container_form = nullptr, footer_label = nullptr, editor_pane = nullptr, nvp_main_form = nullptr,
           list_label = nullptr, nvp_items = nullptr, moreless_button = nullptr, put_button = nullptr,
           heading_label = nullptr, nvp_name_text = nullptr, nvp_value_text = nullptr, nvp_add_button = nullptr,
           nvp_change_button = nullptr, nvp_delete_button = nullptr, nvp_delete_all_button = nullptr,
           nvp_clear_button = nullptr, nvp_expand_form = nullptr, filter_text = nullptr, expand_list_label = nullptr,
           nvp_pane_items = nullptr;
};
