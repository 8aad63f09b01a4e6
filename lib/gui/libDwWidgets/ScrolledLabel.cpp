/*
 * Implements a Motif manager widget that shows one label gadget and scrolls it with two arrow
 * buttons when the text is too wide. The children themselves hold the scroll position:
 * current_state reads the label's x and the arrows' managed flags, the DwScrolledLabel* layout
 * functions change that copy, and apply_state writes it back. Pressing an arrow starts a timer
 * that steps repeatedly until release or the end of the text, while a Ctrl-click jumps straight to
 * one end. initialize creates the children before it measures or lays out anything, since the
 * other methods rely on all three.
 */
#include <Xm/ArrowB.h>
#include <Xm/LabelG.h>
#include <Xm/PrimitiveP.h>
#include <Xm/XmP.h>
#include <cstring>

#include "DwGeometry.h"
#include "ScrolledLabelLayout.h"
#include "ScrolledLabelP.h"

namespace {
DwScrolledLabelPart &part(Widget w) { return reinterpret_cast<DwScrolledLabelWidget>(w)->scrolled_label; }
XmManagerPart &manager(Widget w) { return reinterpret_cast<XmManagerWidget>(w)->manager; }

// Button 1 with Ctrl but without Shift, Meta or Alt. The table is parsed once in class_initialize,
// before the first arrow needs it.
const char arrow_translation[] = "~s c ~m ~a<Btn1Down>: DwScrolledLabelLeftOrRight()\n";
XtTranslations arrow_translations = nullptr;
// Same order as the values array in class_initialize, because the two are registered as pairs.
const char *const alignment_names[] = {"alignment_beginning", "alignment_center", "alignment_end"};

#define OFFSET(field) XtOffsetOf(DwScrolledLabelRec, scrolled_label.field)
// The string and font list default to null, which lets create_widgets and set_values tell whether
// the application supplied one. The delays are milliseconds, as they go to XtAppAddTimeOut.
XtResource resources[] = {
    {const_cast<String>(XmNlabelString), const_cast<String>(XmCXmString), const_cast<String>(XmRXmString),
     sizeof(XmString), OFFSET(label_string), XmRImmediate, nullptr},
    {const_cast<String>(XmNfontList), const_cast<String>(XmCFontList), const_cast<String>(XmRFontList),
     sizeof(XmFontList), OFFSET(font_list), XmRImmediate, nullptr},
    {const_cast<String>(XmNalignment), const_cast<String>(XmCAlignment), const_cast<String>(XmRAlignment),
     sizeof(unsigned char), OFFSET(alignment), XmRImmediate, reinterpret_cast<XtPointer>(XmALIGNMENT_BEGINNING)},
    {const_cast<String>(DwNscrolledAlignment), const_cast<String>(DwCScrolledAlignment),
     const_cast<String>(DwRScrolledAlignment), sizeof(unsigned char), OFFSET(scrolled_alignment), XmRImmediate,
     reinterpret_cast<XtPointer>(DW_SCROLL_BEGINNING)},
    {const_cast<String>(XmNinitialDelay), const_cast<String>(XmCInitialDelay), const_cast<String>(XmRInt),
     sizeof(int), OFFSET(initial_delay), XmRImmediate, reinterpret_cast<XtPointer>(250)},
    {const_cast<String>(XmNrepeatDelay), const_cast<String>(XmCRepeatDelay), const_cast<String>(XmRInt),
     sizeof(int), OFFSET(repeat_delay), XmRImmediate, reinterpret_cast<XtPointer>(25)},
};
#undef OFFSET

// Xt widths exclude the border, so a child 50 wide with a border of 1 takes up 52.
int outer_width(Widget c) { return XtWidth(c) + 2 * XtBorderWidth(c); }
int outer_height(Widget c) { return XtHeight(c) + 2 * XtBorderWidth(c); }

DwScrolledLabelState current_state(Widget w)
{
    DwScrolledLabelPart &p = part(w);
    DwScrolledLabelState s;
    s.labelX = XtX(p.label);
    s.leftManaged = XtIsManaged(p.left_arrow);
    s.rightManaged = XtIsManaged(p.right_arrow);
    return s;
}

void apply_state(Widget w, const DwScrolledLabelState &s)
{
    DwScrolledLabelPart &p = part(w);
    Widget label = p.label;
    // Configures the gadget directly, without a geometry request. Only the position changes; size
    // and border are passed back as they are.
    XmeConfigureObject(label, static_cast<Position>(s.labelX),
                       static_cast<Position>(DwScrolledLabelY(XtHeight(w), outer_height(label))), XtWidth(label),
                       XtHeight(label), XtBorderWidth(label));
    auto show = [](Widget arrow, bool managed) {
        // Touches an arrow only when its state differs, so a plain scroll step causes no
        // management changes.
        if (managed != static_cast<bool>(XtIsManaged(arrow)))
            managed ? XtManageChild(arrow) : XtUnmanageChild(arrow);
    };
    show(p.left_arrow, s.leftManaged);
    show(p.right_arrow, s.rightManaged);
}

enum class Layout_call { initialize, set_values, resize };

// Recomputes the label position, the visible arrows and the arrow geometry. It runs at creation,
// after a resource change and on resize.
void layout(Widget w, Layout_call call)
{
    DwScrolledLabelPart &p = part(w);
    const int lw = outer_width(p.label), lh = outer_height(p.label);
    // On resize the size has already been decided from outside, so the height is left alone. In
    // the other two cases the widget grows to hold the label.
    if (call != Layout_call::resize && XtHeight(w) < lh)
        w->core.height = static_cast<Dimension>(lh);  // Xt asks the parent for it
    DwScrolledLabelState s = current_state(w);
    DwScrolledLabelPlace(s, XtWidth(w), lw, p.alignment, p.scrolled_alignment);
    apply_state(w, s);
    const int aw = DwScrolledLabelArrowWidth(lh);
    const Position y = static_cast<Position>(DwScrolledLabelY(XtHeight(w), lh));
    // X rejects windows of zero height, hence the minimum of 1.
    const Dimension ah = static_cast<Dimension>(lh > 0 ? lh : 1);
    XmeConfigureObject(p.left_arrow, 0, y, static_cast<Dimension>(aw), ah, 0);
    // Flush with the right edge: a widget 100 wide with arrows 18 wide puts this one at x 82.
    XmeConfigureObject(p.right_arrow, static_cast<Position>(XtWidth(w) - aw), y, static_cast<Dimension>(aw), ah, 0);
}

// Uses the ink width of "n" in the label's default font as the scroll distance, for example 8 - 1
// = 7 pixels for bearings 8 and 1. The result is at least 1, since a step of 0 would keep the
// repeat timer running without ever reaching an end.
int scroll_step(Widget label)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(label, XmNfontList, &fonts, nullptr);
    XFontStruct *font = nullptr;
    if (!fonts || !XmeRenderTableGetDefaultFont(fonts, &font) || !font)
        return 1;
    int direction, ascent, descent;
    XCharStruct extent;
    XTextExtents(font, "n", 1, &direction, &ascent, &descent, &extent);
    int step = extent.rbearing - extent.lbearing;
    return step > 0 ? step : 1;
}

// Moves the text by one step in the direction of ARROW. The step may unmanage that arrow when its
// end is reached, which repeat checks afterwards.
void step(Widget w, Widget arrow)
{
    DwScrolledLabelPart &p = part(w);
    DwScrolledLabelState s = current_state(w);
    if (arrow == p.left_arrow)
        DwScrolledLabelStepLeft(s, p.step, XtWidth(p.left_arrow));
    else
        DwScrolledLabelStepRight(s, p.step, XtWidth(w), outer_width(p.label), XtWidth(p.right_arrow));
    apply_state(w, s);
}

void cancel_timer(DwScrolledLabelPart &p)
{
    if (p.timer)
        XtRemoveTimeOut(p.timer);
    // Zero stands for no pending timer, so a second cancel does nothing.
    p.timer = 0;
}

void repeat(XtPointer client, XtIntervalId *)
{
    Widget w = static_cast<Widget>(client);
    DwScrolledLabelPart &p = part(w);
    // An Xt timeout fires once and its id is then spent. Clearing it first keeps cancel_timer from
    // removing a dead id.
    p.timer = 0;
    if (!p.held_arrow)
        return;
    step(w, p.held_arrow);
    // The timer is renewed only while the arrow is still shown, so scrolling stops by itself at
    // the end of the text.
    if (XtIsManaged(p.held_arrow)) {
        p.timer = XtAppAddTimeOut(XtWidgetToApplicationContext(w), static_cast<unsigned long>(p.repeat_delay),
                                  repeat, w);
    } else {
        // The arrow has just vanished under the pressed button, so its Disarm action is called by
        // hand with an empty event. That runs disarm_cb, which clears held_arrow.
        Widget held = p.held_arrow;
        XEvent event{};
        XtCallActionProc(held, const_cast<String>("Disarm"), &event, nullptr, 0);
    }
}

// Gives a short click its single step, even when the button is released before the initial delay
// has passed.
void activate_cb(Widget arrow, XtPointer client, XtPointer) { step(static_cast<Widget>(client), arrow); }

void arm_cb(Widget arrow, XtPointer client, XtPointer)
{
    Widget w = static_cast<Widget>(client);
    DwScrolledLabelPart &p = part(w);
    // At most one timer is pending for each widget, so an old one goes before a new one starts.
    cancel_timer(p);
    p.held_arrow = arrow;
    // With the defaults the first repeat comes after 250 ms and the following ones 25 ms apart.
    p.timer = XtAppAddTimeOut(XtWidgetToApplicationContext(w), static_cast<unsigned long>(p.initial_delay), repeat, w);
}

void disarm_cb(Widget, XtPointer client, XtPointer)
{
    DwScrolledLabelPart &p = part(static_cast<Widget>(client));
    cancel_timer(p);
    p.held_arrow = nullptr;
}

// The Ctrl-click action. It runs on the arrow, so the scrolled label is its parent; an arrow
// inside a widget of another class is ignored.
void left_or_right(Widget arrow, XEvent *, String *, Cardinal *)
{
    Widget w = XtParent(arrow);
    if (!w || XtClass(w) != dwScrolledLabelWidgetClass)
        return;
    DwScrolledLabelPart &p = part(w);
    DwScrolledLabelState s = current_state(w);
    DwScrolledLabelJump(s, arrow == p.right_arrow, XtWidth(w), outer_width(p.label));
    apply_state(w, s);
}

// Xt looks up action names in the class of the widget and then in those of its ancestors, so the
// arrows find this action through their parent.
XtActionsRec actions[] = {{const_cast<String>("DwScrolledLabelLeftOrRight"), left_or_right}};

void arrow_colours(Widget w, Widget arrow)
{
    // The foreground takes the background pixel too, so the arrow's face blends into the widget
    // and its shadows mark the shape.
    XtVaSetValues(arrow, XmNforeground, w->core.background_pixel, XmNbackground, w->core.background_pixel,
                  XmNbackgroundPixmap, w->core.background_pixmap, XmNtopShadowPixmap, manager(w).top_shadow_pixmap,
                  XmNbottomShadowPixmap, manager(w).bottom_shadow_pixmap, XmNhighlightPixmap,
                  manager(w).highlight_pixmap, nullptr);
}

// Default create_widgets method, which fills in the three child pointers. The label is managed at
// once; the arrows stay unmanaged until layout decides which are needed. As a gadget the label has
// no window and is drawn in the parent's, so a visible arrow covers the text beneath it.
void create_widgets(Widget w, Widget, ArgList, Cardinal *)
{
    DwScrolledLabelPart &p = part(w);
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtraversalOn, False); ++n;
    XtSetArg(args[n], XmNhighlightThickness, 0); ++n;
    // Left out when null, so that the gadget falls back on its own default.
    if (p.label_string) {
        XtSetArg(args[n], XmNlabelString, p.label_string); ++n;
    }
    if (p.font_list) {
        XtSetArg(args[n], XmNfontList, p.font_list); ++n;
    }
    p.label = XmCreateLabelGadget(w, const_cast<char *>("label"), args, n);
    XtManageChild(p.label);
    auto arrow = [&](const char *name, unsigned char direction) {
        Arg a[4];
        Cardinal k = 0;
        XtSetArg(a[k], XmNborderWidth, 0); ++k;
        XtSetArg(a[k], XmNarrowDirection, direction); ++k;
        XtSetArg(a[k], XmNhighlightThickness, 1); ++k;
        XtSetArg(a[k], XmNshadowThickness, 0); ++k;
        Widget b = XmCreateArrowButton(w, const_cast<char *>(name), a, k);
        arrow_colours(w, b);
        XtAddCallback(b, XmNactivateCallback, activate_cb, w);
        XtAddCallback(b, XmNarmCallback, arm_cb, w);
        XtAddCallback(b, XmNdisarmCallback, disarm_cb, w);
        // Overriding replaces only the conflicting bindings, so a plain press of button 1 still
        // arms the arrow.
        XtOverrideTranslations(b, arrow_translations);
        return b;
    };
    p.left_arrow = arrow("leftArrow", XmARROW_LEFT);
    p.right_arrow = arrow("rightArrow", XmARROW_RIGHT);
}

// Default calculate_size method: the natural size is that of the label with its borders, with no
// room added for arrows.
void calculate_size(Widget w, Dimension *width, Dimension *height)
{
    Widget label = part(w).label;
    *width = static_cast<Dimension>(outer_width(label));
    *height = static_cast<Dimension>(outer_height(label));
}

DwScrolledLabelClassPart &class_part(Widget w)
{
    return reinterpret_cast<DwScrolledLabelWidgetClass>(XtClass(w))->scrolled_label_class;
}

void class_initialize()
{
    arrow_translations = XtParseTranslationTable(arrow_translation);
    unsigned char values[] = {DW_SCROLL_BEGINNING, DW_SCROLL_CENTER, DW_SCROLL_END};
    dwScrolledLabelClassRec.scrolled_label_class.scrolled_alignment_id =
        XmRepTypeRegister(const_cast<String>(DwRScrolledAlignment), const_cast<String *>(alignment_names), values, 3);
}

// Xt calls this for the class itself and for each subclass, superclasses first. A method slot
// holding the inherit marker takes the superclass's method, which has been resolved by then; the
// representation type id is copied in any case.
void class_part_initialize(WidgetClass wc)
{
    auto *c = reinterpret_cast<DwScrolledLabelWidgetClass>(wc);
    auto *super = reinterpret_cast<DwScrolledLabelWidgetClass>(wc->core_class.superclass);
    if (wc == dwScrolledLabelWidgetClass)
        return;
    if (c->scrolled_label_class.create_widgets == reinterpret_cast<DwScrolledLabelCreateProc>(_XtInherit))
        c->scrolled_label_class.create_widgets = super->scrolled_label_class.create_widgets;
    if (c->scrolled_label_class.calculate_size == reinterpret_cast<DwScrolledLabelSizeProc>(_XtInherit))
        c->scrolled_label_class.calculate_size = super->scrolled_label_class.calculate_size;
    c->scrolled_label_class.scrolled_alignment_id = super->scrolled_label_class.scrolled_alignment_id;
}

void initialize(Widget request, Widget w, ArgList args, Cardinal *count)
{
    DwScrolledLabelPart &p = part(w);
    // Cleared first, because the instance record does not start out with usable pointers.
    p.left_arrow = p.right_arrow = p.label = p.held_arrow = nullptr;
    p.timer = 0;
    _DwScrolledLabelCreateWidgets(w, request, args, count);
    // The children have been given these values by now. Null is the resting state that lets
    // set_values recognise a new one.
    p.label_string = nullptr;
    p.font_list = nullptr;
    p.step = scroll_step(p.label);
    // A requested size of 0 means that none was given. Each dimension is handled separately: a
    // request of 100 by 0 keeps the width and computes only the height.
    if (XtWidth(request) == 0 || XtHeight(request) == 0) {
        Dimension width = 0, height = 0;
        _DwScrolledLabelCalculateSize(w, &width, &height);
        if (XtWidth(request) == 0)
            w->core.width = width ? width : 1;
        if (XtHeight(request) == 0)
            w->core.height = height ? height : 1;
    }
    // Must come before layout, which places a wide label by this value.
    if (!XmRepTypeValidValue(class_part(w).scrolled_alignment_id, p.scrolled_alignment, w))
        p.scrolled_alignment = DW_SCROLL_BEGINNING;
    layout(w, Layout_call::initialize);
}

// A timer left pending would call repeat with a destroyed widget.
void destroy(Widget w) { cancel_timer(part(w)); }

void resize(Widget w) { layout(w, Layout_call::resize); }

// Gadgets have no window to receive expose events, so the manager redraws them.
void expose(Widget w, XEvent *event, Region region) { XmeRedisplayGadgets(w, event, region); }

Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    DwScrolledLabelPart &o = part(old);
    DwScrolledLabelPart &p = part(w);
    bool relayout = false;
    // Non-null only when the caller passed a string, since the field is reset after each use.
    if (p.label_string) {
        XtVaSetValues(p.label, XmNlabelString, p.label_string, nullptr);
        p.label_string = nullptr;
        relayout = true;
    }
    if (p.font_list) {
        XtVaSetValues(p.label, XmNfontList, p.font_list, nullptr);
        p.font_list = nullptr;
        // The step depends on the font, so it is measured again once the label has the new one.
        p.step = scroll_step(p.label);
        relayout = true;
    }
    if (p.scrolled_alignment != o.scrolled_alignment) {
        // An invalid value is dropped in favour of the old one, and by itself causes no new
        // layout.
        if (!XmRepTypeValidValue(class_part(w).scrolled_alignment_id, p.scrolled_alignment, w))
            p.scrolled_alignment = o.scrolled_alignment;
        else
            relayout = true;
    }
    relayout = relayout || p.alignment != o.alignment;
    // The arrows hold copies of these colours and pixmaps, so a change must be passed on to them.
    if (w->core.background_pixel != old->core.background_pixel ||
        w->core.background_pixmap != old->core.background_pixmap ||
        manager(w).bottom_shadow_pixmap != manager(old).bottom_shadow_pixmap ||
        manager(w).highlight_pixmap != manager(old).highlight_pixmap ||
        manager(w).top_shadow_pixmap != manager(old).top_shadow_pixmap) {
        arrow_colours(w, p.left_arrow);
        arrow_colours(w, p.right_arrow);
    }
    // Runs after the label has its new string and font, because layout reads the label's resulting
    // size.
    if (relayout)
        layout(w, Layout_call::set_values);
    return False;
}

// The widget's own two fields are normally null, so the values are fetched from the label instead.
// The same Arg is reused, which overwrites what Xt stored from the field.
void get_values_hook(Widget w, ArgList args, Cardinal *count)
{
    for (Cardinal i = 0; i < *count; ++i)
        if (std::strcmp(args[i].name, XmNlabelString) == 0 || std::strcmp(args[i].name, XmNfontList) == 0)
            XtGetValues(part(w).label, &args[i], 1);
}

// Grants each child's request for position and size. When set_values changes the label's text or
// font, the layout that follows puts the label back in place.
XtGeometryResult geometry_manager(Widget child, XtWidgetGeometry *request, XtWidgetGeometry *)
{
    DwApplyRequest(child, request, CWX | CWY | CWWidth | CWHeight);
    return XtGeometryYes;
}

void insert_child(Widget child)
{
    Widget w = XtParent(child);
    // The count is taken before insertion: the three children of create_widgets see 0, 1 and 2,
    // and a fourth raises the error.
    if (reinterpret_cast<CompositeWidget>(w)->composite.num_children >= 3) {
        String params[] = {w->core.widget_class->core_class.class_name};
        Cardinal n = 1;
        XtAppErrorMsg(XtWidgetToApplicationContext(w), const_cast<String>("childError"),
                      const_cast<String>("number"), const_cast<String>("WidgetError"),
                      const_cast<String>("Applications cannot add children to %s widgets"), params, &n);
    }
    reinterpret_cast<CompositeWidgetClass>(xmManagerWidgetClass)->composite_class.insert_child(child);
}
}

// The parts follow the order of the record: core, composite, constraint, manager, own. The
// XtInherit entries are filled in from superclasses when Xt initializes the class, and the final 0
// is replaced in class_initialize.
DwScrolledLabelClassRec dwScrolledLabelClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),  // superclass
        const_cast<String>("DwScrolledLabel"),             // class_name
        sizeof(DwScrolledLabelRec),                          // widget_size
        class_initialize,
        class_part_initialize,
        False,  // class_inited
        initialize,
        nullptr,  // initialize_hook
        XtInheritRealize,
        actions,
        XtNumber(actions),
        resources,
        XtNumber(resources),
        NULLQUARK,
        True,  // compress_motion
        XtExposeCompressMaximal,
        True,   // compress_enterleave
        False,  // visible_interest
        destroy,
        resize,
        expose,
        set_values,
        nullptr,  // set_values_hook
        XtInheritSetValuesAlmost,
        get_values_hook,
        nullptr,  // accept_focus
        XtVersion,
        nullptr,  // callback_private
        XtInheritTranslations,
        nullptr,  // query_geometry
        nullptr,  // display_accelerator
        nullptr,  // extension
    },
    {geometry_manager, XtInheritChangeManaged, insert_child, XtInheritDeleteChild, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {create_widgets, calculate_size, 0},
};

WidgetClass dwScrolledLabelWidgetClass = reinterpret_cast<WidgetClass>(&dwScrolledLabelClassRec);

// Calls the method of the widget's actual class, so a subclass's replacement takes effect; a null
// method is skipped.
void _DwScrolledLabelCreateWidgets(Widget w, Widget request, ArgList args, Cardinal *count)
{
    if (DwScrolledLabelCreateProc create = class_part(w).create_widgets)
        create(w, request, args, count);
}

void _DwScrolledLabelCalculateSize(Widget w, Dimension *width, Dimension *height)
{
    if (DwScrolledLabelSizeProc size = class_part(w).calculate_size)
        size(w, width, height);
}
