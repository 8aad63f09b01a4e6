/*
 * Implements the dialog widget on top of Motif's bulletin board: it creates its own message line,
 * buttons and separator and adopts up to two work areas from the children added to it. For sizing,
 * parts_of gathers the children's boxes, the functions of DialogLayout compute on them, and place
 * writes the resulting rectangles back. Realizing, resizing, a change of managed children and a
 * granted child request each run layout. While a child's request is being answered, the instigator
 * field names that child, which changes how it is measured and placed.
 */
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/VendorSEP.h>
#include <Xm/XmP.h>
#include <X11/ShellP.h>
#include <cstring>

#include "DialogLayout.h"
#include "DwCat.h"
#include "DwDialogP.h"
#include "DwGeometry.h"
#include "DwHelp.h"
#include "ScrolledLabel.h"

namespace {
DwDialogPart &part(Widget w) { return reinterpret_cast<DwDialogWidget>(w)->dialog; }
// Returned by reference because constraint_initialize also writes through it.
unsigned char &child_type(Widget child)
{
    return reinterpret_cast<DwDialogConstraint>(child->core.constraints)->dialog.child_type;
}
String str(const char *s) { return const_cast<String>(s); }

// These tables and the button arrays of the dialog part share one index, the DW_BUTTON constants,
// so an insertion must be made at the same place in each. The order is also that of the row from
// left to right.
const char *const button_names[DW_BUTTON_COUNT] = {"OK", "Apply", "Cancel", "Spare1", "Spare2", "Help", "Spare3"};
// Help has no callback list: button_activated sends that index to help_activated before this table
// is read.
const char *const callback_names[DW_BUTTON_COUNT] = {"okCallback", "applyCallback", "cancelCallback",
                                                     "spare1Callback", "spare2Callback", nullptr, "spare3Callback"};
const int default_labels[DW_BUTTON_COUNT] = {BTN_OK, BTN_APPLY, BTN_CANCEL, BTN_SPARE, BTN_SPARE, BTN_HELP, BTN_SPARE};
const char invalid_child_type[] = "Invalid childType; setting to type XmWORK_AREA";

#define OFFSET(field) XtOffsetOf(DwDialogRec, dialog.field)
#define LABEL(name, i) \
    {str(name), str("ButtonLabelString"), str(XmRXmString), sizeof(XmString), OFFSET(button_labels[i]), XmRImmediate, nullptr}
#define MANAGED(name, i, dflt) \
    {str(name), str("ButtonManaged"), str(XmRBoolean), sizeof(Boolean), OFFSET(button_managed[i]), XmRImmediate, \
     reinterpret_cast<XtPointer>(dflt)}
#define CALLBACK(name, field) \
    {str(name), str(XtCCallback), str(XtRCallback), sizeof(XtCallbackList), OFFSET(field), XmRImmediate, nullptr}
#define SIZE(name, field, dflt) \
    {str(name), str("DialogSize"), str(XmRInt), sizeof(int), OFFSET(field), XmRImmediate, reinterpret_cast<XtPointer>(dflt)}
// Label defaults are null here and replaced in initialize by catalogue texts, which have to be
// looked up at run time. The string defaults point to constants and are copied there too, so that
// destroy can free them.
XtResource resources[] = {
    {str("msgLabelString"), str("ButtonLabelString"), str(XmRXmString), sizeof(XmString), OFFSET(msg_label),
     XmRImmediate, nullptr},
    LABEL("okLabelString", DW_BUTTON_OK),
    LABEL("applyLabelString", DW_BUTTON_APPLY),
    LABEL("cancelLabelString", DW_BUTTON_CANCEL),
    LABEL("spare1LabelString", DW_BUTTON_SPARE1),
    LABEL("spare2LabelString", DW_BUTTON_SPARE2),
    LABEL("spare3LabelString", DW_BUTTON_SPARE3),
    LABEL("helpLabelString", DW_BUTTON_HELP),
    MANAGED("okButtonManaged", DW_BUTTON_OK, True),
    MANAGED("applyButtonManaged", DW_BUTTON_APPLY, True),
    MANAGED("cancelButtonManaged", DW_BUTTON_CANCEL, True),
    MANAGED("helpButtonManaged", DW_BUTTON_HELP, True),
    MANAGED("spare1ButtonManaged", DW_BUTTON_SPARE1, False),
    MANAGED("spare2ButtonManaged", DW_BUTTON_SPARE2, False),
    MANAGED("spare3ButtonManaged", DW_BUTTON_SPARE3, False),
    CALLBACK("okCallback", ok_callback),
    CALLBACK("applyCallback", apply_callback),
    CALLBACK("cancelCallback", cancel_callback),
    CALLBACK("spare1Callback", spare1_callback),
    CALLBACK("spare2Callback", spare2_callback),
    CALLBACK("spare3Callback", spare3_callback),
    {str("helpType"), str("HelpType"), str("HelpTypeTopic"), sizeof(unsigned char), OFFSET(help_type), XmRImmediate,
     reinterpret_cast<XtPointer>(0)},
    {str("helpTopic"), str("Topic"), str(XmRString), sizeof(String), OFFSET(help_topic), XmRImmediate,
     reinterpret_cast<XtPointer>(const_cast<char *>("_hometopic"))},
    {str("helpDialogType"), str("HelpDialogType"), str("HelpDialogQuick"), sizeof(unsigned char),
     OFFSET(help_dialog_type), XmRImmediate, reinterpret_cast<XtPointer>(1)},
    {str("helpVolume"), str(XmRString), str(XmRString), sizeof(String), OFFSET(help_volume), XmRImmediate, nullptr},
    SIZE("smallDialogNumRows", small_rows, 10),
    SIZE("smallDialogNumColumns", small_columns, 50),
    SIZE("mediumDialogNumRows", medium_rows, 20),
    SIZE("mediumDialogNumColumns", medium_columns, 80),
    SIZE("largeDialogNumRows", large_rows, 30),
    SIZE("largeDialogNumColumns", large_columns, 100),
};
#undef SIZE
#undef CALLBACK
#undef MANAGED
#undef LABEL
#undef OFFSET

// A child created without a childType counts as the application's work area.
XtResource constraint_resources[] = {
    {str(XmNchildType), str(XmCChildType), str(XmRChildType), sizeof(unsigned char),
     XtOffsetOf(DwDialogConstraintRec, dialog.child_type), XmRImmediate, reinterpret_cast<XtPointer>(DW_WORK_AREA)},
};

// The result is a new string in both cases, so the widget owns its labels and can free them
// without knowing where they came from.
XmString copy_or_default(XmString given, int set, int number)
{
    return given ? XmStringCopy(given) : XmStringCreateLocalized(const_cast<char *>(DwCatText(set, number)));
}

char *copy(const char *s) { return s ? XtNewString(s) : nullptr; }

// A null or unmanaged child gives a box that is not present and has zero sizes, so it takes no
// room in the layout.
DwDialogBox box(Widget child, bool use_current, Widget instigator)
{
    DwDialogBox b;
    if (!child || !XtIsManaged(child))
        return b;
    b.present = true;
    Dimension w = XtWidth(child), h = XtHeight(child);
    if (!use_current)
        DwChildPreferredSize(child, instigator, &w, &h);
    b.x = XtX(child);
    b.y = XtY(child);
    b.width = w;
    b.height = h;
    b.border = XtBorderWidth(child);
    return b;
}

// The dialog's parts (their current sizes when USE_CURRENT, else their preferred ones);
// buttons in the order of the row, by their requested geometry while they instigate a
// request, else by their preferred one.
DwDialogParts parts_of(Widget w, bool use_current, std::vector<Widget> *managed_buttons = nullptr)
{
    DwDialogPart &p = part(w);
    DwDialogParts parts;
    parts.internalWorkArea = box(p.internal_work_area, use_current, p.instigator);
    parts.workArea = box(p.work_area, use_current, p.instigator);
    parts.messageArea = box(p.message_area, use_current, p.instigator);
    parts.separator = box(p.separator, use_current, p.instigator);
    for (Widget b : p.buttons) {
        if (b && XtIsManaged(b)) {
            // Buttons are measured by preferred size even when USE_CURRENT is set. Layout has
            // already stretched them to the common size, which is the widest plus 2, so measuring
            // the current size would make them grow at every layout: 60 would become 62, then 64.
            parts.buttons.push_back(box(b, false, p.instigator));
            // Filled in step with parts.buttons, so that layout can match rectangles to widgets by
            // index.
            if (managed_buttons)
                managed_buttons->push_back(b);
        }
    }
    return parts;
}

void preferred_size(Widget w, bool use_current, Dimension *width, Dimension *height)
{
    int pw, ph;
    DwDialogPreferredSize(parts_of(w, use_current), &pw, &ph);
    *width = static_cast<Dimension>(pw);
    *height = static_cast<Dimension>(ph);
}

void place(Widget w, Widget child, const DwDialogBox &b)
{
    if (!child || !b.present)
        return;
    // The child that asked gets its new geometry in its fields alone. Once geometry_manager
    // answers yes, Xt itself configures that child's window, comparing the fields with their
    // earlier values; configuring it here would get ahead of that and could call its resize method
    // in the middle of its own request.
    if (child == part(w).instigator) {
        child->core.x = static_cast<Position>(b.x);
        child->core.y = static_cast<Position>(b.y);
        child->core.width = static_cast<Dimension>(b.width);
        child->core.height = static_cast<Dimension>(b.height);
        child->core.border_width = static_cast<Dimension>(b.border);
        return;
    }
    XmeConfigureObject(child, static_cast<Position>(b.x), static_cast<Position>(b.y), static_cast<Dimension>(b.width),
                       static_cast<Dimension>(b.height), static_cast<Dimension>(b.border));
}

void layout(Widget w)
{
    DwDialogPart &p = part(w);
    std::vector<Widget> buttons;
    // Current sizes let the message line, separator and internal work area keep their heights, so
    // that extra dialog height goes to the work area. A requesting child already carries its
    // requested size in its fields at this point.
    DwDialogParts parts = parts_of(w, true, &buttons);
    DwDialogLayout(parts, XtWidth(w), XtHeight(w));
    // Without both of these parts DwDialogLayout computes nothing, and the children stay where
    // they are.
    if (!parts.messageArea.present || !parts.separator.present)
        return;
    place(w, p.message_area, parts.messageArea);
    place(w, p.separator, parts.separator);
    place(w, p.internal_work_area, parts.internalWorkArea);
    place(w, p.work_area, parts.workArea);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        place(w, buttons[i], parts.buttons[i]);
}

void help_activated(Widget dialog)
{
    DwDialogPart &p = part(dialog);
    HelpSvcRequest r{};
    r.volume = p.help_volume;
    r.topic = p.help_topic;
    r.helpType = ReturnHelpType(p.help_type);
    const int sizes[][2] = {{p.small_rows, p.small_columns}, {p.medium_rows, p.medium_columns},
                            {p.large_rows, p.large_columns}};
    // Types 2, 3 and 4 select the small, medium and large size: type 3 takes row 1 of the table,
    // by default 20 rows by 80 columns. Other types leave rows and columns at zero.
    if (p.help_dialog_type >= 2 && p.help_dialog_type <= 4) {
        r.rows = sizes[p.help_dialog_type - 2][0];
        r.columns = sizes[p.help_dialog_type - 2][1];
    }
    HelpSvcGeneralHelpDialog(dialog, &r, p.help_dialog_type);
}

// CLIENT is the button index that initialize registered. The callbacks are called with the dialog
// as their widget, not the button, and receive the push button's call data unchanged.
void button_activated(Widget button, XtPointer client, XtPointer call)
{
    Widget dialog = XtParent(button);
    const auto index = reinterpret_cast<std::intptr_t>(client);
    if (index == DW_BUTTON_HELP)
        help_activated(dialog);
    else
        XtCallCallbacks(dialog, str(callback_names[index]), call);
}

// Xt runs this once, before the first dialog is initialised, so the catalogue has been tried by
// the time the default labels are looked up.
void class_initialize()
{
    libDwWidgetsInit();
    DwRegisterHelpConverters();
}

void initialize(Widget, Widget w, ArgList, Cardinal *)
{
    DwDialogPart &p = part(w);
    // The slots must be null before the first child is created below, because each creation runs
    // insert_child and delete_child compares against them later.
    p.instigator = p.message_area = p.separator = p.work_area = p.internal_work_area = nullptr;
    p.preferred_width = p.preferred_height = 0;
    // Xt stores just the pointer it was given, which may belong to the application or be a
    // constant. The copies made from here on are what set_values and destroy free.
    p.help_topic = copy(p.help_topic);
    p.help_volume = copy(p.help_volume);
    p.msg_label = p.msg_label ? XmStringCopy(p.msg_label) : XmStringCreateLocalized(str(" "));
    for (int i = 0; i < DW_BUTTON_COUNT; ++i)
        p.button_labels[i] = copy_or_default(p.button_labels[i], dw_set_buttons, default_labels[i]);

    Arg args[3];
    // This first argument stays in place for the message line, the buttons and the separator. It
    // keeps insert_child from taking them for work areas. The second one is replaced for each
    // button, and the separator is given the first alone.
    XtSetArg(args[0], XmNchildType, DW_DIALOG_PART);
    XtSetArg(args[1], XmNlabelString, p.msg_label);
    p.message_area = XtCreateManagedWidget("MessageArea", dwScrolledLabelWidgetClass, w, args, 2);
    for (int i = 0; i < DW_BUTTON_COUNT; ++i) {
        XtSetArg(args[1], XmNlabelString, p.button_labels[i]);
        p.buttons[i] = XmCreatePushButton(w, const_cast<char *>(button_names[i]), args, 2);
        XtAddCallback(p.buttons[i], XmNactivateCallback, button_activated, reinterpret_cast<XtPointer>(std::intptr_t{i}));
        // Unmanaged buttons are created as well, so set_values can later show them by managing
        // them.
        if (p.button_managed[i])
            XtManageChild(p.buttons[i]);
    }
    p.separator = XtCreateManagedWidget("sep", xmSeparatorWidgetClass, w, args, 1);
    // This overwrites a width or height given at creation with the size the parts prefer.
    preferred_size(w, false, &w->core.width, &w->core.height);
}

void destroy(Widget w)
{
    DwDialogPart &p = part(w);
    for (XmString &s : p.button_labels)
        XmStringFree(s);
    XmStringFree(p.msg_label);
    XtFree(p.help_topic);
    XtFree(p.help_volume);
}

// The children get their rectangles before the window is created. The size at this moment is
// recorded as the preferred one, which query_geometry reports from then on; until then it is zero.
void realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attributes)
{
    layout(w);
    part(w).preferred_width = XtWidth(w);
    part(w).preferred_height = XtHeight(w);
    xmBulletinBoardClassRec.core_class.realize(w, mask, attributes);
}

void resize(Widget w)
{
    // The bulletin board goes first so that this widget's own layout has the last word on the
    // children's positions.
    if (XtWidgetProc super = xmBulletinBoardClassRec.core_class.resize)
        super(w);
    layout(w);
}

XtGeometryResult query_geometry(Widget w, XtWidgetGeometry *request, XtWidgetGeometry *reply)
{
    return DwAnswerQuery(w, request, reply, part(w).preferred_width, part(w).preferred_height);
}

// Answers a child's request for a new size. The request is tried out by writing it into the
// child's fields and computing the dialog size that would follow. A borderless work area asking
// for width 500 needs a dialog 504 wide if no other part is wider. If that size differs from the
// present one, the dialog asks its own parent before it agrees.
XtGeometryResult geometry_manager(Widget child, XtWidgetGeometry *request, XtWidgetGeometry *)
{
    // Positions belong to the layout, so a request that would move the child is refused before
    // anything is changed.
    if (((request->request_mode & CWX) && request->x != XtX(child)) ||
        ((request->request_mode & CWY) && request->y != XtY(child)))
        return XtGeometryNo;
    Widget w = XtParent(child);
    DwDialogPart &p = part(w);
    const Dimension old_width = XtWidth(child), old_height = XtHeight(child), old_border = XtBorderWidth(child);
    // Xt expects the child's fields unchanged after a refusal or a mere query, so the trial values
    // must be taken back in both cases.
    auto restore = [&] {
        child->core.width = old_width;
        child->core.height = old_height;
        child->core.border_width = old_border;
    };
    DwApplyRequest(child, request, CWWidth | CWHeight | CWBorderWidth);
    const bool query = request->request_mode & XtCWQueryOnly;
    // Set before measuring, so that this child is measured by its request rather than by the size
    // it would prefer.
    p.instigator = child;
    Dimension width, height;
    preferred_size(w, false, &width, &height);
    XtGeometryResult result;
    // The dialog already has the right size, so its parent need not be asked and the space is just
    // shared out anew.
    if (width == XtWidth(w) && height == XtHeight(w)) {
        if (query)
            restore();
        else
            layout(w);
        result = XtGeometryYes;
    } else {
        result = DwRequestSize(w, width, height, query);
        if (result != XtGeometryYes || query)
            restore();
        else
            layout(w);
    }
    // Every path after the assignment passes here. A leftover value would make later layouts write
    // that child's fields without configuring its window.
    p.instigator = nullptr;
    return result;
}

void change_managed(Widget w)
{
    Dimension width, height;
    preferred_size(w, false, &width, &height);
    if (width != XtWidth(w) || height != XtHeight(w))
        DwRequestSize(w, width, height);
    // Runs whatever the parent answered: if the dialog could not change its size, the children are
    // fitted into the one it has.
    layout(w);
}

// Xt has run constraint_initialize on the child by now, so its type may already be corrected. A
// second work area of either kind brings a warning and stays a child, but it gets no slot, so the
// layout does not place it.
void insert_child(Widget child)
{
    Widget w = XtParent(child);
    DwDialogPart &p = part(w);
    xmBulletinBoardClassRec.composite_class.insert_child(child);
    // Children that are not rectangle objects have no geometry and no constraint record to read a
    // type from.
    if (!XtIsRectObj(child))
        return;
    const unsigned char type = child_type(child);
    if (type == DW_WORK_AREA) {
        if (p.work_area)
            XmeWarning(w, const_cast<char *>(DwCatText(dw_set_dialog, SECOND_WORK_AREA)));
        else
            p.work_area = child;
    } else if (type == DW_INTERNAL_WORK_AREA) {
        if (p.internal_work_area)
            XmeWarning(w, const_cast<char *>(DwCatText(dw_set_dialog, SECOND_INTERNAL_WORK_AREA)));
        else
            p.internal_work_area = child;
    }
}

// Clears each slot that names the child before the superclass removes it, so that no later layout
// uses a destroyed widget. An emptied work area slot can then be taken by a new child.
void delete_child(Widget child)
{
    DwDialogPart &p = part(XtParent(child));
    for (Widget *slot : {&p.work_area, &p.internal_work_area, &p.message_area, &p.separator, &p.instigator})
        if (*slot == child)
            *slot = nullptr;
    for (Widget &b : p.buttons)
        if (b == child)
            b = nullptr;
    xmBulletinBoardClassRec.composite_class.delete_child(child);
}

void constraint_initialize(Widget, Widget child, ArgList, Cardinal *)
{
    unsigned char &type = child_type(child);
    if (type == DW_WORK_AREA || type == DW_INTERNAL_WORK_AREA || type == DW_DIALOG_PART)
        return;
    XmeWarning(child, const_cast<char *>(invalid_child_type));
    // An unknown type becomes the work area if that slot is free, and insert_child then adopts the
    // child. Otherwise the odd type stays and the child is left out of the layout.
    if (!part(XtParent(child)).work_area)
        type = DW_WORK_AREA;
}

// Changes are found by comparing pointers, so an equal text passed at another address counts as
// new. In each case the new value is copied first and the old copy, still held in OLD, is freed
// after that.
Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    DwDialogPart &o = part(old);
    DwDialogPart &p = part(w);
    bool redisplay = false;
    if (p.help_topic != o.help_topic) {
        p.help_topic = copy(p.help_topic);
        XtFree(o.help_topic);
    }
    if (p.help_volume != o.help_volume) {
        p.help_volume = copy(p.help_volume);
        XtFree(o.help_volume);
    }
    if (p.msg_label != o.msg_label) {
        p.msg_label = p.msg_label ? XmStringCopy(p.msg_label) : XmStringCreateLocalized(str(" "));
        XmStringFree(o.msg_label);
        XtVaSetValues(p.message_area, XmNlabelString, p.msg_label, nullptr);
    }
    for (int i = 0; i < DW_BUTTON_COUNT; ++i) {
        if (p.button_labels[i] != o.button_labels[i]) {
            p.button_labels[i] = copy_or_default(p.button_labels[i], dw_set_buttons, default_labels[i]);
            XmStringFree(o.button_labels[i]);
            // A button may answer a new label by asking for a new size, which comes back through
            // geometry_manager.
            XtVaSetValues(p.buttons[i], XmNlabelString, p.button_labels[i], nullptr);
            redisplay = true;
        }
        if (p.button_managed[i] != o.button_managed[i] && p.buttons[i]) {
            p.button_managed[i] ? XtManageChild(p.buttons[i]) : XtUnmanageChild(p.buttons[i]);
            redisplay = true;
        }
    }
    // True makes Xt clear the window and have it redrawn.
    return redisplay;
}
}

// The entries are positional and must follow the field order of the Xt and Motif class parts. Xt
// chains initialize, set_values and destroy through the superclasses by itself, but not realize,
// resize, insert_child and delete_child, which is why those four call the bulletin board's
// versions explicitly.
DwDialogClassRec dwDialogClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmBulletinBoardClassRec),
        str("DwDialogWidget"),
        sizeof(DwDialogRec),
        class_initialize,
        nullptr,
        False,
        initialize,
        nullptr,
        realize,
        nullptr,
        0,
        resources,
        XtNumber(resources),
        NULLQUARK,
        True,
        XtExposeCompressMaximal,
        True,
        False,
        destroy,
        resize,
        XtInheritExpose,
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        nullptr,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        query_geometry,
        nullptr,
        nullptr,
    },
    {geometry_manager, change_managed, insert_child, delete_child, nullptr},
    {constraint_resources, XtNumber(constraint_resources), sizeof(DwDialogConstraintRec), constraint_initialize,
     nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {False, XmInheritGeoMatrixCreate, XmInheritFocusMovedProc, nullptr},
    {nullptr},
};

WidgetClass dwDialogWidgetClass = reinterpret_cast<WidgetClass>(&dwDialogClassRec);

// Uses the buttons' preferred sizes but the dialog's current width for the gap. With no managed
// button the five results are zero.
void GetButtonsMaxDimensions(Widget dialog, int *count, int *gap, int *width, int *height, int *border)
{
    const DwDialogButtonMetrics m = DwDialogButtons(parts_of(dialog, false).buttons, XtWidth(dialog));
    *count = m.count;
    *gap = m.gap;
    *width = m.width;
    *height = m.height;
    *border = m.border;
}

void DwBell(Widget widget)
{
    // The audible warning is a resource of the vendor shell, so the search climbs to the nearest
    // one; a widget without such an ancestor stays silent.
    Widget shell = widget;
    while (shell && !XtIsVendorShell(shell))
        shell = XtParent(shell);
    if (!shell)
        return;
    // Preset to the bell, so the display still rings if the shell leaves the value unset.
    unsigned char audible = XmBELL;
    XtVaGetValues(shell, XmNaudibleWarning, &audible, nullptr);
    if (audible == XmBELL)
        XBell(XtDisplay(widget), 0);
}
