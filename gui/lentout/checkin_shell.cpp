/*
 * Builds the check-in dialog and leaves its widgets in public members, which the main program then
 * adjusts to one of two forms. The explanations and buttons are created unmapped, so they count in
 * the layout but stay invisible until the caller maps the ones it wants. Hence create has to run
 * before any member is used and before the shell is realized. Labels get their text through
 * set_label, which is also used later to change them.
 */
#include "checkin_shell.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>

#include "lt_texts.h"

// Set before create runs; the button callbacks receive no client data and reach the widgets
// through this pointer.
checkin_shell_c *checkin_shell = nullptr;

namespace {
const char explanation_font[] = "-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1";

// The explanation labels' font list, or null when the font is not on the server.
XmFontList explanation_fonts(Widget w)
{
    // This load is only a probe for a missing font, in which case the labels keep their default.
    // The structure is freed at once because the font list entry loads the font by name itself.
    XFontStruct *font = XLoadQueryFont(XtDisplay(w), explanation_font);
    if (!font)
        return nullptr;
    XFreeFont(XtDisplay(w), font);
    XmFontListEntry entry = XmFontListEntryLoad(XtDisplay(w), const_cast<char *>(explanation_font),
                                                XmFONT_IS_FONT, const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    // The list takes a copy of the entry, so the entry can be freed here; the list itself belongs
    // to the caller.
    XmFontList list = XmFontListAppendEntry(nullptr, entry);
    XmFontListEntryFree(&entry);
    return list;
}

// Both explanations are attached below the same label and so share one place, which works because
// only one of them is shown.
Widget explanation(Widget form, const char *name, const char *text, Widget above, XmFontList fonts)
{
    Widget l = XtVaCreateWidget(name, xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
                                XmNmappedWhenManaged, False, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                above, XmNleftAttachment, XmATTACH_FORM, nullptr);
    if (fonts)
        XtVaSetValues(l, XmNfontList, fonts, nullptr);
    checkin_shell_c::set_label(l, text);
    return l;
}

Widget action_button(Widget box, const char *name, const char *label, XtCallbackProc callback)
{
    Widget b = XtVaCreateWidget(name, xmPushButtonWidgetClass, box, XmNmappedWhenManaged, False, nullptr);
    checkin_shell_c::set_label(b, label);
    XtAddCallback(b, XmNactivateCallback, callback, nullptr);
    return b;
}
}  // namespace

void checkin_shell_c::set_label(Widget w, const char *text)
{
    // The widget copies the string when it is set, so the local one must be freed here.
    XmString s = XmStringCreateLtoR(const_cast<char *>(text), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

void checkin_shell_c::create(Display *display, const char *name, int argc, char **argv, const char *app_class)
{
    // XmNallowShellResize lets the window follow later changes, such as a new file name or widgets
    // taken out of the form.
    application_shell = XtVaAppCreateShell(name, app_class, applicationShellWidgetClass, display, XmNargc, argc,
                                           XmNargv, argv, XmNtitle, lt_text(LT_TITLE), XmNallowShellResize,
                                           True, nullptr);
    widget = application_shell;
    // Without XmNautoUnmanage set to False, a button press could take the box down by itself.
    message_box = XtVaCreateWidget("checkin_dialog", xmMessageBoxWidgetClass, application_shell, XmNdialogType,
                                   XmDIALOG_TEMPLATE, XmNautoUnmanage, False, nullptr);
    Widget form = XtVaCreateWidget("form1", xmFormWidgetClass, message_box, nullptr);
    label1 = XtVaCreateWidget("checkin_label1", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
                              XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmFontList fonts = explanation_fonts(form);
    label2 = explanation(form, "checkin_label2", lt_text(LT_NOT_CHECKED_IN), label1, fonts);
    label3 = explanation(form, "checkin_label3", lt_text(LT_BEING_CHECKED_IN), label1, fonts);
    // Each label has its own copy of the list by now.
    if (fonts)
        XmFontListFree(fonts);
    Arg args[] = {{const_cast<char *>(XmNrows), 5}, {const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT}};
    text = XmCreateScrolledText(form, const_cast<char *>("checkin_text1"), args, XtNumber(args));
    // XmCreateScrolledText returns the text widget, but the form's child is the scrolled window
    // around it, so the attachments have to go on the parent.
    text_window = XtParent(text);
    XtVaSetValues(text_window, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label3, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    ok = action_button(message_box, "checkin_ok", lt_text(LT_OK_LABEL), checkin_ok_callback);
    skip_or_ok = action_button(message_box, "checkin_skip_or_ok", lt_text(LT_SKIP_LABEL),
                               checkin_skip_or_ok_callback);
    cancel = action_button(message_box, "checkin_cancel", lt_text(LT_CANCEL_LABEL), checkin_cancel_callback);

    // The message box comes last, so that its contents are already managed when it is laid out.
    for (Widget w : {text, label1, label2, label3, form, ok, skip_or_ok, cancel, message_box})
        XtManageChild(w);
}
