// The frame the workspace commands' dialogs share: one or two path rows (label, field and
// ". . ." button) above OK, Cancel and Help, an optional footer and the dialog's own error
// box; and the field and cursor helpers they use.
#pragma once
#include <Xm/Xm.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "mgui_dialogs.h"
#include "mgui_util.h"

// The busy cursor on SHELLS for the life of the object.
class Ks_busy {
public:
    explicit Ks_busy(std::initializer_list<Widget> shells) : shells_(shells)
    {
        for (Widget w : shells_)
            Wsk_mgui_util::set_busy_cursor(w, w);
    }
    ~Ks_busy()
    {
        for (Widget w : shells_)
            Wsk_mgui_util::set_normal_cursor(w);
    }
    Ks_busy(const Ks_busy &) = delete;
    Ks_busy &operator=(const Ks_busy &) = delete;

private:
    std::vector<Widget> shells_;
};

// A dialog of one or two path rows (label, field, ". . ." button) above OK, Cancel and Help,
// with an optional footer and its own error box.
struct Ks_path_row {
    const char *label_name, *label, *form, *field, *button;
    int chooser_mode;
    XtCallbackProc on_return;
};
struct Ks_dialog_names {
    const char *shell, *title, *form, *box, *ok, *cancel, *help, *work, *footer, *footer_text,
        *help_topic;
};

struct Ks_field_dialog {
    Widget shell = nullptr, managed = nullptr, box = nullptr, footer = nullptr;
    Widget fields[2] = {}, buttons[2] = {};
    int modes[2] = {};
    const char *help_topic = "";
    std::unique_ptr<Wsk_mgui_dialogs> error_box;

    bool made() const { return shell != nullptr; }
    // TEXT in the dialog's error box, titled "Error Dialog", made on first use.
    void issue_errdialog(const std::string &text);
    // TEXT in the footer (a blank for an empty text), when the dialog has one.
    void set_footer(const std::string &text);
    void show();
    void hide();
};

// Return in a field: an empty footer, the field made absolute (the client data is the dialog).
void ks_qualify_cb(Widget field, XtPointer dialog, XtPointer);
// Makes D's widgets on PARENT. OK and the rows' Return callbacks get DATA, except
// ks_qualify_cb, which gets the dialog; Cancel empties the footer and hides the dialog.
void ks_build_field_dialog(Ks_field_dialog &d, Widget parent, const Ks_dialog_names &n,
                           std::initializer_list<Ks_path_row> rows, XtCallbackProc ok, XtPointer data);
