/*
 * Puts up an application-modal Motif dialog with a scrolled list above a row of push buttons and
 * reports the outcome through one callback. The constructor builds the dialog unmanaged; the
 * caller then fills the list and calls showWindow(). List callbacks keep selected_ current, and a
 * button, a double click or a window-manager close ends in answer(), which passes on a button
 * index with selected_. Answering does not take the window down: that is left to hide() or the
 * destructor.
 */
#include "ListChooserWindow.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <cstdarg>
#include <string>

#include "DwDialog.h"
#include "ShellUtil.h"

namespace {
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s ? s : "")); }
}

// The variable arguments must be C strings ended by a null pointer, since the loop stops at
// nothing else. create() runs first because the texts and buttons go onto its widgets.
ListChooserWindow::ListChooserWindow(Widget parent, const char *title, const char *labelText, void *data,
                                     ListChooserAnswer answer, ...)
    : data_(data), answer_(answer)
{
    create(parent);
    XmString text = xm(labelText);
    XtVaSetValues(label, XmNlabelString, text, nullptr);
    XmStringFree(text);
    va_list labels;
    va_start(labels, answer);
    while (const char *name = va_arg(labels, const char *)) {
        XmString s = xm(name);
        const std::string widgetName = "listChooserButton" + std::to_string(buttons_.size());
        Widget b = XtVaCreateManagedWidget(widgetName.c_str(), xmPushButtonWidgetClass, box, XmNlabelString, s,
                                           XmNuserData, static_cast<XtPointer>(this), nullptr);
        XmStringFree(s);
        // The client data carries the button's index, taken before push_back, so the first button
        // gets 0; the chooser itself travels in XmNuserData.
        XtAddCallback(b, XmNactivateCallback, onButton, reinterpret_cast<XtPointer>(buttons_.size()));
        buttons_.push_back(b);
    }
    va_end(labels);
    // Motif's own reaction to a close is turned off, so the window stays up while onClose() turns
    // the close into an answer.
    XtVaSetValues(shell, XmNtitle, title ? title : "", XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            onClose, this);
}

void ListChooserWindow::create(Widget parent, const char *name)
{
    shell = XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNallowShellResize, True, XmNtitle, "?",
                                 nullptr);
    // Left unmanaged, since managing the child of a dialog shell pops the dialog up.
    // XmNautoUnmanage is off so that a button press does not close it.
    box = XtVaCreateWidget("listChooserDialog", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE,
                           XmNautoUnmanage, False, nullptr);
    form = XtVaCreateManagedWidget("listChooserForm", xmFormWidgetClass, box, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XmString q = xm("?");
    label = XtVaCreateManagedWidget("listChooserLabel", xmLabelWidgetClass, form, XmNlabelString, q, XmNtopAttachment,
                                    XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                    nullptr);
    XmStringFree(q);
    Arg args[2];
    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE);
    list = XmCreateScrolledList(form, const_cast<char *>("listChooserList"), args, 2);
    // The list's parent is the scrolled window made with it, and that is the form's child, so the
    // attachments belong there.
    XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(list, XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    XtManageChild(list);
    XtAddCallback(list, XmNbrowseSelectionCallback, onSelect, this);
    XtAddCallback(list, XmNdefaultActionCallback, onDoubleClick, this);
}

// A window still shown goes through hide() first, or the shells would keep the cursor that
// showWindow() set.
ListChooserWindow::~ListChooserWindow()
{
    if (shown_)
        hide();
    XtDestroyWidget(shell);
}

void ListChooserWindow::showWindow()
{
    XtVaSetValues(box, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
    XtManageChild(box);
    XMapWindow(XtDisplay(shell), XtWindow(shell));
    forAllShells(setNoNoCursor);
    shown_ = true;
}

void ListChooserWindow::hide()
{
    XtUnmanageChild(box);
    forAllShells(unsetNoNoCursor);
    shown_ = false;
}

void ListChooserWindow::choices(int count, const char *const *strings)
{
    clearChoices();
    for (int i = 0; i < count; ++i)
        choice(strings[i]);
}

void ListChooserWindow::choice(const char *string)
{
    XmString s = xm(string);
    XmListAddItemUnselected(list, s, 0);
    XmStringFree(s);
}

void ListChooserWindow::clearChoices()
{
    XmListDeleteAllItems(list);
    // Deleting the items calls no selection callback, so the old position is dropped by hand.
    selected_ = -1;
}

// POSITION is 1-based as in Motif. False suppresses the selection callback, so selected_ is set
// here.
void ListChooserWindow::selectItem(int position)
{
    XmListSelectPos(list, position, False);
    selected_ = position;
}

Widget ListChooserWindow::getButton(int index)
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

unsigned char ListChooserWindow::getSelectionPolicy()
{
    unsigned char policy = 0;
    XtVaGetValues(list, XmNselectionPolicy, &policy, nullptr);
    return policy;
}

void ListChooserWindow::setSelectionPolicy(unsigned char policy) { XtVaSetValues(list, XmNselectionPolicy, policy, nullptr); }

void ListChooserWindow::bell() { DwBell(shell); }

void ListChooserWindow::answer(int button)
{
    if (answer_)
        answer_(this, data_, button, selected_);
}

void ListChooserWindow::onButton(Widget b, XtPointer client, XtPointer)
{
    XtPointer self = nullptr;
    XtVaGetValues(b, XmNuserData, &self, nullptr);
    static_cast<ListChooserWindow *>(self)->answer(static_cast<int>(reinterpret_cast<std::size_t>(client)));
}

void ListChooserWindow::onSelect(Widget, XtPointer client, XtPointer call)
{
    static_cast<ListChooserWindow *>(client)->selected_ = static_cast<XmListCallbackStruct *>(call)->item_position;
}

// The clicked position is stored before the answer goes out: a double click on the third item
// answers with doubleClickIndex and 3.
void ListChooserWindow::onDoubleClick(Widget w, XtPointer client, XtPointer call)
{
    auto *self = static_cast<ListChooserWindow *>(client);
    onSelect(w, client, call);
    self->answer(self->doubleClickIndex);
}

void ListChooserWindow::onClose(Widget, XtPointer client, XtPointer)
{
    auto *self = static_cast<ListChooserWindow *>(client);
    self->answer(self->closeIndex);
}
