// Message and prompt dialogs: a Motif message box in its own dialog shell. Wsk_mgui_dialogs
// shows a message and returns; Wsk_mgui_prompt_dialogs asks and waits in a nested event loop
// for OK (1), Cancel (2) or another button (3).
#pragma once
#include <Xm/Xm.h>
#include <string>

// One resource setting of a prompt's buttons ("okLabelString", "cancelLabelString",
// "helpLabelString").
struct Wsk_arg {
    const char *name;
    const char *value;
};

// TEXT broken into lines of at most WIDTH (> 0) characters, at the last white space that
// fits, else hard at WIDTH.
std::string format_string(const std::string &text, int width);
// The buffer form: OUT receives the broken text; nothing for a null TEXT or OUT.
void format_string(const char *text, int width, char *out);

class Wsk_mgui_dialogs {
public:
    Wsk_mgui_dialogs(Widget parent, const char *name, unsigned char dialog_type);
    Wsk_mgui_dialogs(const Wsk_mgui_dialogs &) = delete;
    Wsk_mgui_dialogs &operator=(const Wsk_mgui_dialogs &) = delete;
    virtual ~Wsk_mgui_dialogs();

    // Sets the message and style and manages the box; returns 1 at once.
    virtual int show_dialog(const char *message, unsigned char dialog_style);
    virtual void create_objects(Widget parent, const char *name, unsigned char dialog_type);
    void set_modal(const char *message, unsigned char dialog_style);

    Widget ok_button = nullptr;
    Widget help_button = nullptr;
    Widget cancel_button = nullptr;
    Widget symbol_label = nullptr;
    Widget message_box = nullptr;
    Widget dialog_shell = nullptr;

private:
    static void shell_destroyed(Widget, XtPointer self, XtPointer);
};

class Wsk_mgui_prompt_dialogs : public Wsk_mgui_dialogs {
public:
    Wsk_mgui_prompt_dialogs(Widget parent, XtAppContext app_context, const char *name, const Wsk_arg *labels,
                            int count, unsigned char dialog_type);

    // Shows MESSAGE and waits for a button (or a window-manager close, which answers 2).
    int show_dialog(const char *message, unsigned char dialog_style) override;

    XtCallbackProc callback;
    int answer = -1;
    XtAppContext app_context;

private:
    static void wm_close(Widget, XtPointer self, XtPointer);
};

// The prompt's button callback: 1 for OK, 2 for Cancel, 3 for any other reason.
void defaultDialogBtnCallback(Widget w, XtPointer dialog, XtPointer call_data);
// The same callback under the name the workspace and snapshot GUIs attach.
void dialog_action_button(Widget w, XtPointer dialog, XtPointer call_data);
