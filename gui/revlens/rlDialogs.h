// The message dialogs of revlens, its question dialog and the Check In dialog.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

#include "mgui_dialogs.h"

// Yes (1), Cancel (2), Yes to all (4), No (5).
class RL_quest_dialog : public Wsk_mgui_prompt_dialogs {
public:
    enum Answer { yes = 1, cancel = 2, yes_to_all = 4, no = 5 };
    RL_quest_dialog(Widget parent, XtAppContext app, const Wsk_arg *labels, int count);
    // Four buttons (Yes, Cancel, Yes to all, No), or two (Yes and the Cancel button as "No").
    void set_buttons(bool all_four);

private:
    Widget yes_to_all_btn_, no_btn_;
};

// The label of W; a managed push button of PARENT with a translated label.
void rl_set_label(Widget w, const char *text);
Widget rl_push_button(Widget parent, const char *name, const char *label);

std::unique_ptr<Wsk_mgui_prompt_dialogs> createErrorDlg(Widget parent, XtAppContext app);
std::unique_ptr<Wsk_mgui_prompt_dialogs> createInfoDlg(Widget parent, XtAppContext app);
std::unique_ptr<RL_quest_dialog> createQuestionDlg(Widget parent, XtAppContext app);

class RL_checkin_obj {
public:
    // OK and Apply both call ACTION with the pressed button.
    RL_checkin_obj(Widget parent, XtAppContext app, XtCallbackProc action);
    void show();
    void hide() { XtUnmanageChild(check_in_dlg); }
    std::string comment() const;
    void busy(bool on);
    // OK sensitive when ON; else insensitive, and the base window's footer says where files are
    // selected.
    void activate_buttons(bool on);

    Widget shell, check_in_dlg, chk_in_text, chk_dlg_in_btn, chk_dlg_apply_btn;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> error_dialog;
};

RL_checkin_obj &get_checkin_popup();
