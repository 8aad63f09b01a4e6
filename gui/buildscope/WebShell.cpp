/*
 * Builds the widget tree of the web updates dialog: a read-only field for the address, a field for
 * the browser with a "..." button beside it, a footer, and OK, Cancel and Help. Each callback gets
 * the dialog object as client data, and forward turns it into a call of the matching member
 * function, so the object must live as long as its widgets. create only builds and connects; the
 * top form is left unmanaged, and the dialog does not appear yet.
 */
#include "WebShell.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <libintl.h>

#include "ScrolledLabel.h"

namespace {
// Newlines in the text become line breaks in the compound string, which the multi-line labels
// below depend on. The caller frees the result.
XmString xm(const char *s) { return XmStringCreateLtoR(const_cast<char *>(s), XmFONTLIST_DEFAULT_TAG); }

// The font list of every "..." button: the ThreeDotsFont resource, read once.
XmFontList three_dots_font(Widget top)
{
    static XmFontList font = nullptr;
    static bool read = false;
    // A separate flag marks the read, so even a null font list is not looked up again. The widget
    // of the first call decides the result for all later ones.
    if (!read) {
        read = true;
        XtResource resource = {const_cast<char *>("ThreeDotsFont"), const_cast<char *>("ThreeDotsFont"),
                               const_cast<char *>(XmRFontList), sizeof(XmFontList), 0, const_cast<char *>(XmRString),
                               const_cast<char *>("fixed")};
        // The resource has offset 0 from &font, so the value lands directly in the static
        // variable. Without a setting, the string "fixed" is converted to a font list.
        XtGetApplicationResources(top, &font, &resource, 1, nullptr, 0);
    }
    return font;
}

// The member function is a template argument, so each use yields a plain function that Xt accepts
// as a callback. The client data must be a webShell_c pointer, since the cast from XtPointer
// checks nothing.
template <void (webShell_c::*handler)(Widget, XtPointer)>
void forward(Widget w, XtPointer client, XtPointer call)
{
    (static_cast<webShell_c *>(client)->*handler)(w, call);
}

Widget label(Widget parent, const char *name, const char *text)
{
    XmString s = xm(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    // The widget keeps its own copy of the label string, so this one can be freed at once.
    XmStringFree(s);
    return w;
}

Widget button(Widget parent, const char *name, const char *text, XtCallbackProc callback, XtPointer client)
{
    XmString s = xm(text);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, callback, client);
    return w;
}
}

void webShell_c::create(Widget parent, const char *name)
{
    // XmDO_NOTHING keeps Motif from closing the dialog itself when the window manager's close is
    // used.
    widget = XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNtitle, gettext("Forgebay: Web Updates"),
                                  XmNallowShellResize, True, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    // Managing the child of a dialog shell pops the dialog up, so the form is created unmanaged.
    // With XmNautoUnmanage off, pressing a button does not make the form disappear on its own.
    topForm = XtVaCreateWidget("topForm", xmFormWidgetClass, widget, XmNautoUnmanage, False, nullptr);
    XmString blanks = xm("    ");
    // The footer comes before the message box because the box's bottom attachment names it, and
    // that widget must already exist.
    footerLabel = XtVaCreateManagedWidget("footerLabel", dwScrolledLabelWidgetClass, topForm, XmNlabelString, blanks,
                                          XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(blanks);
    // The template type brings no buttons of its own. The row column added below becomes the work
    // area, and the push buttons added to the box form its button row.
    messageBox1 = XtVaCreateManagedWidget("messageBox1", xmMessageBoxWidgetClass, topForm, XmNdialogType,
                                          XmDIALOG_TEMPLATE, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                          XmATTACH_WIDGET, XmNbottomWidget, footerLabel, nullptr);
    Widget rowcol = XtVaCreateManagedWidget("rowcol2", xmRowColumnWidgetClass, messageBox1, nullptr);
    label(rowcol, "label3", gettext("Updated information on this product is available\nat the following location:"));
    // The text cannot be changed but can still be selected, as the copy and paste advice below
    // requires.
    urlfield = XtVaCreateManagedWidget("urlfield", xmTextFieldWidgetClass, rowcol, XmNeditable, False,
                                       XmNcursorPositionVisible, False, nullptr);
    label(rowcol, "label4",
          gettext("To display this information, copy and paste this URL\ninto your Web browser, or click OK to launch "
                  "a new\ncopy of the browser found at:"));
    Widget form = XtVaCreateManagedWidget("form2", xmFormWidgetClass, rowcol, nullptr);
    // Created ahead of the browser field, whose right edge attaches to it with a gap of 10; the
    // field takes the remaining width.
    browseButton = button(form, "browseButton", "...", forward<&webShell_c::onFile>, this);
    XtVaSetValues(browseButton, XmNfontList, three_dots_font(parent), XmNtopAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    browserfield = XtVaCreateManagedWidget("browserfield", xmTextFieldWidgetClass, form, XmNtopAttachment,
                                           XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget,
                                           browseButton, XmNrightOffset, 10, nullptr);
    // The button row follows the order of creation: OK, Cancel, Help.
    button1 = button(messageBox1, "button1", gettext("OK"), forward<&webShell_c::onOk>, this);
    button2 = button(messageBox1, "button2", gettext("Cancel"), forward<&webShell_c::onCancel>, this);
    button3 = button(messageBox1, "button3", gettext("Help"), forward<&webShell_c::onHelp>, this);
    XtAddCallback(urlfield, XmNfocusCallback, forward<&webShell_c::onNoEdit>, this);
    // Losing the selection and losing the focus are separate events that lead to the same handler,
    // so onLeaveNoEdit has to cope with being called for both.
    XtAddCallback(urlfield, XmNlosePrimaryCallback, forward<&webShell_c::onLeaveNoEdit>, this);
    XtAddCallback(urlfield, XmNlosingFocusCallback, forward<&webShell_c::onLeaveNoEdit>, this);
    childWidget = topForm;
}
