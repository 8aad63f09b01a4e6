/*
 * Builds Motif message boxes in shells of their own and breaks plain text into lines. The base
 * constructor creates the widgets through create_objects, which fills the public widget pointers;
 * the prompt constructor then attaches callbacks to the buttons and to the window manager's close.
 * Those callbacks write the answer field, and the prompt's show_dialog runs a nested event loop
 * until that field leaves -1. When a shell is destroyed, its callback clears the widget pointers,
 * which the destructor checks.
 */
#include "mgui_dialogs.h"

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <cctype>
#include <cstring>

#include "mgui_text.h"

std::string format_string(const std::string &text, int width)
{
    std::string out;
    std::size_t at = 0;
    const std::size_t w = static_cast<std::size_t>(width);
    // Each pass consumes at least one character because w is above 0. With width 10, "hello world
    // foo" finds its blank at b = 5, emits "hello" and moves at to 6; the 9 characters left are
    // fewer than 10 and are appended after the loop.
    while (text.size() - at >= w) {
        std::size_t brk = 0;
        for (std::size_t b = w; b >= 1; --b) {
            // Starting at b = w allows a full line of w characters when white space follows it
            // directly. The cast keeps bytes above 127 valid for isspace.
            if (at + b < text.size() && std::isspace(static_cast<unsigned char>(text[at + b]))) {
                brk = b;
                break;
            }
        }
        if (brk) {
            out.append(text, at, brk).push_back('\n');
            // The extra 1 skips the white space that the newline replaces; a hard break has
            // nothing to skip.
            at += brk + 1;
        } else {
            out.append(text, at, w).push_back('\n');
            at += w;
        }
    }
    out.append(text, at, std::string::npos);
    return out;
}

// OUT needs room for the text, its terminating null and one more character per hard break, since a
// hard break inserts a newline instead of replacing white space.
void format_string(const char *text, int width, char *out)
{
    if (!text || !out)
        return;
    std::string broken = format_string(text, width);
    std::memcpy(out, broken.c_str(), broken.size() + 1);
}

namespace {
void set_label(Widget w, const char *resource, const char *text)
{
    XmString s = XmStringCreateLtoR(const_cast<char *>(text), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, resource, s, nullptr);
    // The widget keeps its own copy of the compound string, so this one is released here.
    XmStringFree(s);
}
}

Wsk_mgui_dialogs::Wsk_mgui_dialogs(Widget parent, const char *name, unsigned char dialog_type)
{
    // Virtual dispatch does not reach derived classes during base construction, so this runs the
    // base version of create_objects even for a derived object.
    create_objects(parent, name, dialog_type);
}

void Wsk_mgui_dialogs::create_objects(Widget parent, const char *name, unsigned char dialog_type)
{
    dialog_shell = XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNallowShellResize, True, nullptr);
    XtAddCallback(dialog_shell, XmNdestroyCallback, shell_destroyed, this);
    // The box is created unmanaged, so nothing appears until a show_dialog manages it.
    message_box = XtVaCreateWidget("dialog_box", xmMessageBoxWidgetClass, dialog_shell, XmNdialogType, dialog_type,
                                   nullptr);
    ok_button = XmMessageBoxGetChild(message_box, XmDIALOG_OK_BUTTON);
    cancel_button = XmMessageBoxGetChild(message_box, XmDIALOG_CANCEL_BUTTON);
    help_button = XmMessageBoxGetChild(message_box, XmDIALOG_HELP_BUTTON);
    symbol_label = XmMessageBoxGetChild(message_box, XmDIALOG_SYMBOL_LABEL);
    set_label(message_box, XmNokLabelString, mgui_text(DIALOG_OK));
    // OK alone is offered by default; the prompt constructor manages Cancel or Help again when it
    // is given a label for them.
    XtUnmanageChild(cancel_button);
    XtUnmanageChild(help_button);
}

// The shell can go away with its parent before this object does. Clearing the pointers keeps the
// destructor from destroying the shell a second time.
void Wsk_mgui_dialogs::shell_destroyed(Widget, XtPointer self, XtPointer)
{
    auto *d = static_cast<Wsk_mgui_dialogs *>(self);
    d->dialog_shell = d->message_box = nullptr;
    d->ok_button = d->cancel_button = d->help_button = d->symbol_label = nullptr;
}

void Wsk_mgui_dialogs::set_modal(const char *message, unsigned char dialog_style)
{
    set_label(message_box, XmNmessageString, message);
    XtVaSetValues(message_box, XmNdialogStyle, dialog_style, nullptr);
}

int Wsk_mgui_dialogs::show_dialog(const char *message, unsigned char dialog_style)
{
    set_modal(message, dialog_style);
    XtManageChild(message_box);
    return 1;
}

Wsk_mgui_dialogs::~Wsk_mgui_dialogs()
{
    if (dialog_shell)
        XtDestroyWidget(dialog_shell);
}

Wsk_mgui_prompt_dialogs::Wsk_mgui_prompt_dialogs(Widget parent, XtAppContext app, const char *name,
                                                 const Wsk_arg *labels, int count, unsigned char dialog_type)
    : Wsk_mgui_dialogs(parent, name, dialog_type), callback(defaultDialogBtnCallback), app_context(app)
{
    // The callback gets this object as client data, which is how the pressed button reaches
    // answer.
    for (const char *reason : {XmNokCallback, XmNcancelCallback, XmNhelpCallback})
        XtAddCallback(message_box, reason, callback, this);
    Atom delete_window = XmInternAtom(XtDisplay(dialog_shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
    // Without this, a close from the window manager would unmap or destroy the shell on its own;
    // here it becomes an answer through wm_close, and the shell stays usable for the next
    // question.
    XtVaSetValues(dialog_shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(dialog_shell, delete_window, wm_close, this);
    const struct {
        const char *resource;
        Widget button;
    } buttons[] = {{XmNokLabelString, ok_button}, {XmNcancelLabelString, cancel_button},
                   {XmNhelpLabelString, help_button}};
    // A setting {"cancelLabelString", "No"} relabels Cancel and shows it, while a null or empty
    // value hides the button. Names that match none of the three are ignored, and buttons not
    // mentioned keep their state from create_objects.
    for (int i = 0; i < count; ++i) {
        for (const auto &b : buttons) {
            if (std::strcmp(labels[i].name, b.resource) != 0)
                continue;
            if (labels[i].value && *labels[i].value) {
                set_label(message_box, b.resource, labels[i].value);
                XtManageChild(b.button);
            } else {
                XtUnmanageChild(b.button);
            }
        }
    }
}

void Wsk_mgui_prompt_dialogs::wm_close(Widget, XtPointer self, XtPointer)
{
    static_cast<Wsk_mgui_prompt_dialogs *>(self)->answer = 2;
}

// Blocks the caller but keeps dispatching the application's events, so other callbacks of the
// program can run before this returns.
int Wsk_mgui_prompt_dialogs::show_dialog(const char *message, unsigned char dialog_style)
{
    set_modal(message, dialog_style);
    XtManageChild(message_box);
    XtPopup(dialog_shell, XtGrabNone);
    while (answer == -1)
        XtAppProcessEvent(app_context, XtIMAll);
    XtPopdown(dialog_shell);
    // The round trip makes the server process the popdown, and the update then handles pending
    // exposures, so the windows underneath are redrawn before the caller goes on.
    XSync(XtDisplay(dialog_shell), False);
    XmUpdateDisplay(dialog_shell);
    int result = answer;
    // Back to -1, otherwise the next call would leave its loop at once with the old answer.
    answer = -1;
    return result;
}

// DIALOG must point to a Wsk_mgui_prompt_dialogs. Storing the answer is what ends the loop in
// show_dialog; the popdown happens there.
void defaultDialogBtnCallback(Widget, XtPointer dialog, XtPointer call_data)
{
    auto *prompt = static_cast<Wsk_mgui_prompt_dialogs *>(dialog);
    auto *cb = static_cast<XmAnyCallbackStruct *>(call_data);
    prompt->answer = cb->reason == XmCR_OK ? 1 : cb->reason == XmCR_CANCEL ? 2 : 3;
}

void dialog_action_button(Widget w, XtPointer dialog, XtPointer call_data)
{
    defaultDialogBtnCallback(w, dialog, call_data);
}
