// The Access Control Properties dialog: one operation's users and netgroups, edited by the
// access entry-editing object (Wsk_gui_md_ac_item) and handed to the access sheet by OK and
// Apply.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>
#include <vector>

class Wsk_gui_md_ac_item;
class Wsk_mgui_dialogs;

class props_acc_shell_c {
public:
    explicit props_acc_shell_c(Widget parent);
    void close();
    void print_footer(const char *text);
    void issue_errdialog(const std::string &text);

    Widget props_acc_shell = nullptr, props_acc_form = nullptr, props_acc_footer = nullptr;
    Widget props_acc_ws = nullptr, props_acc_opt1 = nullptr, props_acc_list = nullptr;
    Widget props_acc_none = nullptr, props_acc_all = nullptr, props_acc_specify = nullptr;
    Widget props_acc_name = nullptr, props_acc_user = nullptr, props_acc_netgrp = nullptr;
    Widget props_acc_granted = nullptr, props_acc_denied = nullptr;
    // The operation buttons by number, "<Selected operations>" at 10.
    Widget op_buttons[11] = {};
    std::vector<Widget> specify_widgets;
    // The four list buttons.
    Widget list_buttons[4] = {};
    // The object that edits through the dialog (null while the window has no controller).
    Wsk_gui_md_ac_item *item = nullptr;
    bool open = false;

private:
    void create(Widget parent);
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
};
