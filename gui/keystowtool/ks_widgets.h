// Widget helpers the configuring GUI's dialogs share: labelled widgets, toggles, text fields,
// option menus and the frame of a properties dialog (footer, message box, five buttons).
#pragma once
#include <Xm/Xm.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class Wsk_mgui_dialogs;

// Every error dialog of the program: primary-application modal, not waiting for the answer.
constexpr unsigned char KS_ERROR_MODALITY = XmDIALOG_PRIMARY_APPLICATION_MODAL;
// Shows MESSAGE in the error dialog BOX of SHELL, made on first use ("Error Dialog").
void ks_show_error(std::unique_ptr<Wsk_mgui_dialogs> &box, Widget shell, const char *message);

// A managed widget of class CLS with the translated LABEL.
Widget ks_labelled(const char *name, WidgetClass cls, Widget parent, const char *label);
Widget ks_button(const char *name, Widget parent, const char *label, XtCallbackProc cb, XtPointer data = nullptr);
// A toggle; RADIO gives it the one-of-many indicator.
Widget ks_toggle(const char *name, Widget parent, const char *label, bool radio = false);
// A horizontal radio box.
Widget ks_radio_box(const char *name, Widget parent);
// Sets a toggle without calling its callbacks.
void ks_set_toggle(Widget toggle, bool on);
bool ks_toggle_set(Widget toggle);
std::string ks_field_text(Widget field);
void ks_set_field(Widget field, const std::string &text);
// LIST's items become ROWS, none selected.
void ks_list_set_items(Widget list, const std::vector<std::string> &rows);
// Inserts TEXT at position AT (from 0), unselected.
void ks_list_insert(Widget list, const std::string &text, int at);
// The selected positions of LIST, from 0, in order; the first of them, or -1.
std::vector<int> ks_list_selected(Widget list);
int ks_list_first_selected(Widget list);

// An option menu NAME labelled LABEL over PULLDOWN, with the form attachments ATTACH.
Widget ks_option_menu(Widget parent, const char *name, Widget pulldown, const char *label,
                      std::initializer_list<Arg> attach);

// The frame of a properties dialog: a dialog shell holding a form with the footer (a
// scrolled label) at the bottom and a template message box above it, whose buttons OK,
// Apply, Reset, Cancel and Help are named PREFIX + "ok_btn" and so on; WORK is the message
// box's work area, a form.
struct Ks_dialog_frame {
    Widget shell, form, footer, box, work;
};
struct Ks_frame_names {
    const char *shell, *form, *footer, *box, *work, *button_prefix;
};
// CALLBACKS: OK, Apply, Reset, Cancel and Help (the box's help request too), each given DATA.
Ks_dialog_frame ks_dialog_frame(Widget parent, const Ks_frame_names &names, const char *title,
                                const char *footer_text, const XtCallbackProc (&callbacks)[5],
                                XtPointer data = nullptr);
