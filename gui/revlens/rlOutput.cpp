/*
 * Builds the Command Output dialog and writes the record of each reported command into its
 * scrolled text. Both public report methods end in report, which reads the three toggles at that
 * moment and passes the wanted parts to insert_string. Records are added whether or not the dialog
 * is on screen; manage only brings it up. The single instance is made by get_output_popup on first
 * use, with the base window's top shell as parent, so the base window must be set up before that.
 */
#include "rlOutput.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <libintl.h>
#include <memory>

#include "DwHelp.h"
#include "mgui_util.h"
#include "rlBaseWin.h"
#include "sccs_cmd.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

Widget labelled(WidgetClass cls, const char *name, Widget parent, const char *label)
{
    // LABEL comes in untranslated and is looked up here. The widget keeps its own copy of the
    // compound string, so ours is freed once the widget exists.
    XmString s = XmStringCreateLocalized(const_cast<char *>(tr(label)));
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

bool is_on(Widget toggle) { return XmToggleButtonGetState(toggle); }
}  // namespace

RL_output_obj::RL_output_obj(Widget parent)
{
    shell = XtVaCreatePopupShell("output_dlg_sh", xmDialogShellWidgetClass, parent, XmNtitle,
                                 tr("Versioning: Command Output"), nullptr);
    // A template message box has no buttons of its own; the push buttons created as its children
    // become its button row. It is created unmanaged, so nothing appears until manage.
    output_dlg = XtVaCreateWidget("output_dlg", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE,
                                  nullptr);
    Widget clear = labelled(xmPushButtonWidgetClass, "clear_btn", output_dlg, "Clear");
    Widget close = labelled(xmPushButtonWidgetClass, "out_close_btn", output_dlg, "Close");
    Widget help = labelled(xmPushButtonWidgetClass, "out_help_btn", output_dlg, "Help");
    auto help_cb = [](Widget w, XtPointer, XtPointer) { HelpOnTopic(w, "ComOPDiBox", 0); };
    XtAddCallback(help, XmNactivateCallback, help_cb, nullptr);
    XtAddCallback(output_dlg, XmNhelpCallback, help_cb, nullptr);
    XtAddCallback(clear, XmNactivateCallback, clear_cb, this);
    // Closing only unmanages the dialog: the text and the toggles stay as they are for the next
    // manage.
    XtAddCallback(close, XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) { XtUnmanageChild(static_cast<RL_output_obj *>(self)->output_dlg); },
                  this);
    Widget form = XtVaCreateManagedWidget("output_fm", xmFormWidgetClass, output_dlg, XmNwidth, 400, XmNheight, 175,
                                          nullptr);
    Widget rc = XtVaCreateManagedWidget("output_rc", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    labelled(xmLabelWidgetClass, "display_label", rc, "Display:");
    com_tgl = labelled(xmToggleButtonWidgetClass, "com_tgl", rc, "Commands");
    res_tgl = labelled(xmToggleButtonWidgetClass, "res_tgl", rc, "Results");
    err_tgl = labelled(xmToggleButtonWidgetClass, "err_tgl", rc, "Errors");
    // All three parts start switched on. The toggles have no callbacks, so changing one affects
    // later reports and leaves text already inserted alone.
    for (Widget t : {com_tgl, res_tgl, err_tgl})
        XmToggleButtonSetState(t, True, False);
    // Seven of the eight slots are used; more than one further resource needs a larger array.
    Arg args[8];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNwidth, 457), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, rc), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    // The text sits inside a scrolled window that is the form's real child, and the attachments
    // above take effect on that window. The text itself is returned unmanaged.
    text = XmCreateScrolledText(form, const_cast<char *>("output_text_wdgt"), args, n);
    XtManageChild(text);
}

void RL_output_obj::manage() { XtManageChild(output_dlg); }

// Inserts S at the cursor and moves the cursor behind it, so that successive parts follow each
// other. With the cursor at 10 and the last position going from 50 to 62, the cursor ends at 22,
// even if S took more than 12 bytes.
void RL_output_obj::insert_string(const std::string &s)
{
    if (s.empty())
        return;
    // Positions count characters, not bytes: the text's growth is the inserted length.
    XmTextPosition at = XmTextGetInsertionPosition(text);
    const XmTextPosition before = XmTextGetLastPosition(text);
    XmTextInsert(text, at, const_cast<char *>(s.c_str()));
    XmTextSetInsertionPosition(text, at + (XmTextGetLastPosition(text) - before));
}

// The closing newline is written even when every toggle is off. With only Errors on, a record is
// the error text and that newline.
void RL_output_obj::report(const std::string &cmd, const std::string &results, const std::string &errors)
{
    if (is_on(com_tgl))
        insert_string(cmd);
    if (is_on(res_tgl))
        insert_string(results);
    if (is_on(err_tgl))
        insert_string(errors);
    insert_string("\n");
}

void RL_output_obj::report_cmd(const Sccs_cmd &c) { report(c.cmd, c.results, c.errors); }
void RL_output_obj::report_error(const std::string &errors) { report("", "", errors); }

void RL_output_obj::clear_cb(Widget, XtPointer self, XtPointer)
{
    auto *o = static_cast<RL_output_obj *>(self);
    XmTextReplace(o->text, 0, XmTextGetInsertionPosition(o->text), const_cast<char *>(""));
}

RL_output_obj &get_output_popup()
{
    static std::unique_ptr<RL_output_obj> RL_Output;
    if (!RL_Output)
        RL_Output = std::make_unique<RL_output_obj>(get_basewin().top_shell);
    return *RL_Output;
}
