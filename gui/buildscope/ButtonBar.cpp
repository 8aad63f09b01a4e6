/*
 * Makes Motif push buttons from a chain of ToolBBButton records, arranges them in rows inside a
 * form, and shows a button's help in the message area while the pointer is over it. Each widget
 * carries its record in XmNuserData, so the event handlers need only the widget to find their
 * state. createButtons stores the chain that layout, sensitivity and saving later walk, and the
 * destructor deletes it.
 */
#include "ButtonBar.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MessageArea.h"
#include "ReadXpm.h"

namespace {
ToolBBButton *button_of(Widget w)
{
    XtPointer b = nullptr;
    XtVaGetValues(w, XmNuserData, &b, nullptr);
    return static_cast<ToolBBButton *>(b);
}

// helpShowing pairs each posted help text with one clearing on leave, and repeated enter events
// post nothing more. The help string belongs to this function and is released with free, so
// getHelpMsg must return malloc'ed memory.
void enter_button(Widget w, XEvent *, String *, Cardinal *)
{
    ToolBBButton *b = button_of(w);
    if (!b || b->helpShowing || !b->messageArea)
        return;
    char *help = b->getHelpMsg();
    b->messageArea->postHelpMessage(help);
    std::free(help);
    b->helpShowing = 1;
}

void leave_button(Widget w, XEvent *, String *, Cardinal *)
{
    ToolBBButton *b = button_of(w);
    if (!b || !b->helpShowing || !b->messageArea)
        return;
    b->messageArea->clearHelpMessage();
    b->helpShowing = 0;
}

// The actions are registered and the table is parsed on the first call only; later buttons, in any
// bar, share the result.
XtTranslations hover_translations(Widget w)
{
    static XtTranslations table = nullptr;
    if (!table) {
        XtActionsRec actions[] = {{const_cast<char *>("Enter-button"), enter_button},
                                  {const_cast<char *>("Leave-button"), leave_button}};
        XtAppAddActions(XtWidgetToApplicationContext(w), actions, XtNumber(actions));
        table = XtParseTranslationTable("<Enter>: Enter-button()\n\t <Leave>: Leave-button()");
    }
    return table;
}

void activated(Widget w, XtPointer clientData, XtPointer)
{
    ToolBBButton *b = button_of(w);
    // An empty message wipes the previous one before the command runs, so whatever activate posts
    // stays visible.
    if (b->messageArea)
        b->messageArea->postMessage("%s", "");
    b->activate(clientData);
}
}

ButtonBar::ButtonBar(Widget barWidget, Widget above, Widget below, Widget trailing)
    : bar(barWidget), aboveWidget(above), belowWidget(below), trailingWidget(trailing)
{
}

ButtonBar::~ButtonBar() { ToolButton::deleteList(buttons); }

void ButtonBar::createButtons(ToolBBButton *chain, void *clientData, MessageArea *messageArea)
{
    buttons = chain;
    // With no buttons the bar is unmanaged, so the widget below has to take over the bar's own top
    // attachment: to the widget above, or to the form with an offset of 1.
    if (!chain) {
        unsigned char top = 0;
        XtVaGetValues(bar, XmNtopAttachment, &top, nullptr);
        if (top == XmATTACH_WIDGET)
            XtVaSetValues(belowWidget, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, aboveWidget, nullptr);
        else if (top == XmATTACH_FORM)
            XtVaSetValues(belowWidget, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 1, nullptr);
        else
            std::fprintf(stderr, "button bar top attachment = %d\n", top);
        XtUnmanageChild(bar);
        return;
    }
    XtVaSetValues(bar, XmNresizePolicy, XmRESIZE_ANY, nullptr);
    std::vector<Widget> made;
    int i = 0;
    for (ToolButton *t = chain; t; t = t->next, ++i) {
        auto *b = static_cast<ToolBBButton *>(t);
        const std::string name = "bb" + std::to_string(i);
        b->widget = XtVaCreateWidget(name.c_str(), xmPushButtonWidgetClass, bar, nullptr);
        // The widget must exist before its icon, since reading the XPM and drawing the insensitive
        // image both use it. If the icon can't be read, pixmap stays empty and the label text is
        // shown instead.
        if (!b->pixmap && !b->iconFile.empty()) {
            b->pixmap = readXPMFile(b->iconFile.c_str(), b->widget, 0, 0);
            if (b->pixmap) {
                Pixel background = 0;
                XtVaGetValues(b->widget, XmNbackground, &background, nullptr);
                b->createInsensitiveImage(b->widget, background);
            }
        }
        if (b->pixmap) {
            XtVaSetValues(b->widget, XmNlabelType, XmPIXMAP, XmNlabelPixmap, b->pixmap, XmNlabelInsensitivePixmap,
                          b->insensitivePixmap, XmNmarginWidth, 2, XmNmarginHeight, 2, XmNmarginTop, 0,
                          XmNmarginBottom, 0, XmNmarginLeft, 0, XmNmarginRight, 0, nullptr);
        } else {
            XmString s = XmStringCreateLocalized(const_cast<char *>(b->label.c_str()));
            XtVaSetValues(b->widget, XmNlabelString, s, nullptr);
            // The widget keeps its own copy of the string, so this one can be freed at once.
            XmStringFree(s);
        }
        XtVaSetValues(b->widget, XmNuserData, static_cast<XtPointer>(b), nullptr);
        XtSetSensitive(b->widget, b->sensitive);
        XtAddCallback(b->widget, XmNactivateCallback, activated, clientData);
        // Overriding replaces the push button's own enter and leave bindings but keeps its others,
        // such as those for clicking.
        XtOverrideTranslations(b->widget, hover_translations(b->widget));
        b->messageArea = messageArea;
        lastButton = b->widget;
        made.push_back(b->widget);
    }
    // Attachments are set before the children are managed, so the form first lays them out in
    // their final places, and managing them in one call avoids a layout pass per button.
    layoutButtons();
    XtManageChildren(made.data(), static_cast<Cardinal>(made.size()));
    XtManageChild(bar);
}

// previous is null at the start of a row, and first is the row's leftmost button. A new row hangs
// below the first button of the row before it; later buttons align their top with their left
// neighbour. With a bar 100 wide, spacing 4 and buttons 40 wide, x runs 44, 88, 132; the third
// exceeds 100, so it opens a new row with x at 44. Without wrap everything stays in one row.
void ButtonBar::layoutButtons()
{
    if (!buttons)
        return;
    Dimension barWidth = 0;
    XtVaGetValues(bar, XmNwidth, &barWidth, nullptr);
    int x = 0;
    Widget previous = nullptr, first = buttons->widget, above = nullptr;
    for (ToolButton *t = buttons; t; t = t->next) {
        auto *b = static_cast<ToolBBButton *>(t);
        Dimension width = 0;
        XtVaGetValues(b->widget, XmNwidth, &width, nullptr);
        x += b->spacing + width;
        if (wrap && x > barWidth) {
            x = b->spacing + width;
            previous = nullptr;
            above = first;
            first = b->widget;
        }
        if (!above)
            XtVaSetValues(b->widget, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 1, nullptr);
        else if (!previous)
            XtVaSetValues(b->widget, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 0, nullptr);
        else
            XtVaSetValues(b->widget, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, above, XmNtopOffset, 0,
                          nullptr);
        if (!previous)
            XtVaSetValues(b->widget, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, b->spacing, nullptr);
        else
            XtVaSetValues(b->widget, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, previous, XmNleftOffset,
                          b->spacing, nullptr);
        previous = above = b->widget;
    }
    // The trailing widget follows the last button of the chain, which after wrapping is in the
    // last row.
    if (trailingWidget)
        XtVaSetValues(trailingWidget, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, lastButton, nullptr);
}

void ButtonBar::sensitivity(const VerbSense *table) { ToolButton::sensitivityList(buttons, table); }

// Writes the state stored in the records, in chain order, without asking the widgets. An empty
// label becomes <unknown> so that the line keeps its third field.
void ButtonBar::saveSensitivity(std::ostream &out)
{
    for (ToolButton *b = buttons; b; b = b->next)
        out << "BTN " << (b->sensitive ? "T" : "F") << " " << (b->label.empty() ? "<unknown>" : b->label) << "\n";
}
