/*
 * Runs a Motif manager that turns its managed children into plain descriptions, has the arithmetic
 * done by DwCaptionPreferredSize and DwCaptionLayout, and moves the children to the resulting
 * rectangles. When the set of managed children changes or a child asks for new geometry, the order
 * is fixed: refresh the preferred size in the instance part, ask for that size, then lay out in
 * whatever size the widget really has. A plain resize does just the last step. The instance part
 * also carries two short-lived marks, instigator and relayout, which tie child requests and
 * constraint changes to the layout they cause.
 */
#include <Xm/RowColumnP.h>
#include <Xm/SeparatoG.h>
#include <Xm/Separator.h>
#include <Xm/XmP.h>
#include <cstring>

#include "CaptionLayout.h"
#include "CaptionP.h"
#include "DwCat.h"
#include "DwGeometry.h"

namespace {
DwCaptionPart &part(Widget w) { return reinterpret_cast<DwCaptionWidget>(w)->caption; }
// The cast is unchecked, so the child's parent must be a caption or a subclass of it.
DwCaptionConstraintPart &constraints(Widget child)
{
    return reinterpret_cast<DwCaptionConstraint>(child->core.constraints)->caption;
}
DwCaptionClassPart &class_part(Widget w) { return reinterpret_cast<DwCaptionWidgetClass>(XtClass(w))->caption_class; }

// Paired by position with the value array in class_initialize, so both must change together.
const char *const alignment_names[] = {"caption_top", "caption_center", "caption_bottom"};
const char *const solitary_names[] = {"NotSolitary", "SolitaryLabel", "SolitaryControl", "SolitaryArea"};

String str(const char *s) { return const_cast<String>(s); }

#define OFFSET(field) XtOffsetOf(DwCaptionRec, caption.field)
// XmRImmediate stores the default in the address field itself, hence integers cast to pointers.
// The nullptr for captionWidth is simply a width of 0, which preferred_size replaces during
// initialize.
XtResource resources[] = {
    {str(XmNmarginWidth), str(XmCMarginWidth), str(XmRHorizontalDimension), sizeof(Dimension), OFFSET(margin_width),
     XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str(XmNmarginHeight), str(XmCMarginHeight), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(margin_height),
     XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str(XmNhorizontalSpacing), str("HorizontalSpacing"), str(XmRHorizontalDimension), sizeof(Dimension),
     OFFSET(horizontal_spacing), XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str(XmNverticalSpacing), str("VerticalSpacing"), str(XmRVerticalDimension), sizeof(Dimension),
     OFFSET(vertical_spacing), XmRImmediate, reinterpret_cast<XtPointer>(8)},
    {str(DwNcaptionWidth), str(DwCCaptionWidth), str(XmRHorizontalDimension), sizeof(Dimension),
     OFFSET(caption_width), XmRImmediate, nullptr},
    {str(DwNstretchAllHorizontal), str(DwCStretchAllHorizontal), str(XmRBoolean), sizeof(Boolean),
     OFFSET(stretch_all_horizontal), XmRImmediate, reinterpret_cast<XtPointer>(False)},
    {str(DwNshiftOptionMenuControls), str(DwCShiftOptionMenuControls), str(XmRBoolean), sizeof(Boolean),
     OFFSET(shift_option_menu_controls), XmRImmediate, reinterpret_cast<XtPointer>(False)},
};

// Motif passes these fields through the converters when they are set or read, so programs may use
// other units while the code here works in pixels.
XmSyntheticResource syn_resources[] = {
    {str(XmNmarginWidth), sizeof(Dimension), OFFSET(margin_width), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {str(XmNmarginHeight), sizeof(Dimension), OFFSET(margin_height), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNhorizontalSpacing), sizeof(Dimension), OFFSET(horizontal_spacing), XmeFromHorizontalPixels,
     XmeToHorizontalPixels},
    {str(XmNverticalSpacing), sizeof(Dimension), OFFSET(vertical_spacing), XmeFromVerticalPixels,
     XmeToVerticalPixels},
    {str(DwNcaptionWidth), sizeof(Dimension), OFFSET(caption_width), XmeFromHorizontalPixels, XmeToHorizontalPixels},
};
#undef OFFSET

#define COFFSET(field) XtOffsetOf(DwCaptionConstraintRec, caption.field)
XtResource constraint_resources[] = {
    {str(DwNcaptionAlignment), str(DwCCaptionAlignment), str(DwRCaptionAlignment), sizeof(unsigned char),
     COFFSET(caption_alignment), XmRImmediate, reinterpret_cast<XtPointer>(DW_CAPTION_CENTER)},
    {str(DwNstretchHorizontal), str(DwCStretchHorizontal), str(XmRBoolean), sizeof(Boolean),
     COFFSET(stretch_horizontal), XmRImmediate, reinterpret_cast<XtPointer>(False)},
    {str(DwNstretchVertical), str(DwCStretchVertical), str(XmRBoolean), sizeof(Boolean), COFFSET(stretch_vertical),
     XmRImmediate, reinterpret_cast<XtPointer>(False)},
    {str(DwNsolitaryNode), str(DwCSolitaryNode), str(DwRSolitaryNode), sizeof(unsigned char), COFFSET(solitary_node),
     XmRImmediate, reinterpret_cast<XtPointer>(DW_NOT_SOLITARY)},
};
#undef COFFSET

// Keeps the order of the child list. That order decides which caption goes with which control, and
// layout relies on it to match rectangles to widgets by index.
std::vector<Widget> managed_children(Widget w)
{
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    std::vector<Widget> out;
    for (Cardinal i = 0; i < c->composite.num_children; ++i)
        if (XtIsManaged(c->composite.children[i]))
            out.push_back(c->composite.children[i]);
    return out;
}

// True for an option menu that has no label gadget, or whose label is null or empty, provided the
// caption has the shift resource on.
bool option_menu_shift(Widget caption, Widget child)
{
    if (!part(caption).shift_option_menu_controls || !XmIsRowColumn(child))
        return false;
    unsigned char type = 0;
    XtVaGetValues(child, XmNrowColumnType, &type, nullptr);
    if (type != XmMENU_OPTION)
        return false;
    Widget label = XmOptionLabelGadget(child);
    if (!label)
        return true;
    // Reading XmNlabelString yields a copy that the caller owns, so it is freed below along with
    // the empty string used for the comparison.
    XmString s = nullptr;
    XtVaGetValues(label, XmNlabelString, &s, nullptr);
    XmString empty = XmStringCreateLocalized(str(""));
    bool shift = !s || XmStringCompare(s, empty);
    XmStringFree(empty);
    if (s)
        XmStringFree(s);
    return shift;
}

// Snapshots each child so that the layout arithmetic needs no widgets. Both the preferred and the
// current size are recorded, because captions keep their current size while controls are laid out
// from their preferred one.
std::vector<DwCaptionChild> describe(Widget w, const std::vector<Widget> &children)
{
    std::vector<DwCaptionChild> out;
    for (Widget child : children) {
        DwCaptionChild c;
        const DwCaptionConstraintPart &k = constraints(child);
        c.separator = XmIsSeparator(child) || XmIsSeparatorGadget(child);
        c.solitary = k.solitary_node;
        c.alignment = k.caption_alignment;
        c.stretchHorizontal = k.stretch_horizontal;
        c.stretchVertical = k.stretch_vertical;
        c.optionMenuShift = option_menu_shift(w, child);
        Dimension pw, ph;
        DwChildPreferredSize(child, part(w).instigator, &pw, &ph);
        c.preferredWidth = pw;
        c.preferredHeight = ph;
        c.width = XtWidth(child);
        c.height = XtHeight(child);
        c.y = XtY(child);
        c.border = XtBorderWidth(child);
        out.push_back(c);
    }
    return out;
}

DwCaptionParams params(Widget w)
{
    const DwCaptionPart &p = part(w);
    return {p.margin_width, p.margin_height, p.horizontal_spacing, p.vertical_spacing,
            static_cast<bool>(p.stretch_all_horizontal)};
}

// Default size method of the class. A width or height the program gave explicitly is kept: with
// compute_width False and a width of 300, the widget goes on preferring 300 however its children
// change. The caption width and the height totals are refreshed in either case.
void preferred_size(Widget w)
{
    DwCaptionPart &p = part(w);
    const DwCaptionSize s = DwCaptionPreferredSize(describe(w, managed_children(w)), params(w));
    p.caption_width = static_cast<Dimension>(s.captionWidth);
    p.total_height = s.totalHeight;
    p.fixed_height = s.fixedHeight;
    p.stretch_height = s.stretchHeight;
    if (p.compute_width)
        p.preferred_width = static_cast<Dimension>(s.preferredWidth);
    if (p.compute_height)
        p.preferred_height = static_cast<Dimension>(s.preferredHeight);
}

// Goes through the class record so that a subclass can supply its own method. With a null method
// the preferred size stays as it was.
void run_preferred_size(Widget w)
{
    if (DwCaptionSizeProc size = class_part(w).preferred_size)
        size(w);
}

// Works the column widths out afresh instead of reading the stored ones, so a subclass's size
// method does not alter the columns used here.
void layout(Widget w)
{
    const std::vector<Widget> children = managed_children(w);
    const std::vector<DwCaptionChild> described = describe(w, children);
    DwCaptionSize size = DwCaptionPreferredSize(described, params(w));
    const auto rects = DwCaptionLayout(described, params(w), size, XtWidth(w), XtHeight(w));
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A child that got no row, such as a last caption still without its control, keeps its
        // present geometry.
        if (!rects[i].placed)
            continue;
        Widget c = children[i];
        const auto &r = rects[i];
        // This child is in the middle of its own geometry request. Its fields are just written,
        // since Xt configures the window itself once geometry_manager answers XtGeometryYes.
        if (c == part(w).instigator) {
            c->core.x = static_cast<Position>(r.x);
            c->core.y = static_cast<Position>(r.y);
            c->core.width = static_cast<Dimension>(r.width);
            c->core.height = static_cast<Dimension>(r.height);
        } else {
            XmeConfigureObject(c, static_cast<Position>(r.x), static_cast<Position>(r.y),
                               static_cast<Dimension>(r.width), static_cast<Dimension>(r.height), XtBorderWidth(c));
        }
    }
}

// Xt runs this once, before the first instance exists. The ids returned by registration are needed
// later to validate constraint values.
void class_initialize()
{
    unsigned char alignments[] = {DW_CAPTION_TOP, DW_CAPTION_CENTER, DW_CAPTION_BOTTOM};
    unsigned char solitary[] = {DW_NOT_SOLITARY, DW_SOLITARY_LABEL, DW_SOLITARY_CONTROL, DW_SOLITARY_AREA};
    dwCaptionClassRec.caption_class.alignment_id =
        XmRepTypeRegister(str(DwRCaptionAlignment), const_cast<String *>(alignment_names), alignments, 3);
    dwCaptionClassRec.caption_class.solitary_id =
        XmRepTypeRegister(str(DwRSolitaryNode), const_cast<String *>(solitary_names), solitary, 4);
    libDwWidgetsInit();
}

// Xt calls this for the class and for each subclass, with superclasses set up first, so the values
// copied from the superclass are already final. The class itself returns early because it has
// nothing to inherit here.
void class_part_initialize(WidgetClass wc)
{
    if (wc == dwCaptionWidgetClass)
        return;
    auto *c = reinterpret_cast<DwCaptionWidgetClass>(wc);
    auto *super = reinterpret_cast<DwCaptionWidgetClass>(wc->core_class.superclass);
    if (c->caption_class.preferred_size == reinterpret_cast<DwCaptionSizeProc>(_XtInherit))
        c->caption_class.preferred_size = super->caption_class.preferred_size;
    c->caption_class.alignment_id = super->caption_class.alignment_id;
    c->caption_class.solitary_id = super->caption_class.solitary_id;
}

void initialize(Widget request, Widget w, ArgList args, Cardinal *count)
{
    DwCaptionPart &p = part(w);
    p.relayout = False;
    p.instigator = nullptr;
    // A zero size in the request means that the program left it open, so it is computed from the
    // children now and on later changes.
    p.compute_width = XtWidth(request) == 0;
    p.compute_height = XtHeight(request) == 0;
    p.preferred_width = XtWidth(request);
    p.preferred_height = XtHeight(request);
    // Looks through the creation arguments because the field alone cannot show whether the program
    // set it. The value given is then overwritten by the size method.
    for (Cardinal i = 0; i < *count; ++i)
        if (std::strcmp(args[i].name, DwNcaptionWidth) == 0)
            XtWarning(DwCatText(dw_set_caption, CAPTION_WIDTH_AT_CREATION));
    run_preferred_size(w);
    // X does not allow windows of zero size, hence the floor of 1. With default resources and no
    // children yet, the size method gives 8 by 5: 1 + 1 for the columns, 2 spacing and 4 margins
    // across, 1 + 4 margins down.
    w->core.width = p.preferred_width ? p.preferred_width : 1;
    w->core.height = p.preferred_height ? p.preferred_height : 1;
    layout(w);
}

void resize(Widget w) { layout(w); }

// Gadgets have no windows of their own, so their parent must redraw them.
void expose(Widget w, XEvent *event, Region region) { XmeRedisplayGadgets(w, event, region); }

Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    DwCaptionPart &o = part(old);
    DwCaptionPart &p = part(w);
    // A new nonzero width becomes fixed, while setting 0 returns the widget to computing its
    // width. Height works the same way below.
    if (XtWidth(w) != XtWidth(old)) {
        p.compute_width = XtWidth(w) == 0;
        p.preferred_width = XtWidth(w);
    }
    if (XtHeight(w) != XtHeight(old)) {
        p.compute_height = XtHeight(w) == 0;
        p.preferred_height = XtHeight(w);
    }
    // Puts the old value back, and does so before the size method runs, which may then store a
    // newly computed width.
    if (p.caption_width != o.caption_width) {
        XtWarning(DwCatText(dw_set_caption, CAPTION_WIDTH_READ_ONLY));
        p.caption_width = o.caption_width;
    }
    // Compared before the core size is replaced by the preferred one further down, so it reflects
    // what the program changed.
    const bool size_changed = XtWidth(w) != XtWidth(old) || XtHeight(w) != XtHeight(old);
    const bool spacing_changed = p.margin_width != o.margin_width || p.margin_height != o.margin_height ||
                                 p.horizontal_spacing != o.horizontal_spacing ||
                                 p.vertical_spacing != o.vertical_spacing;
    if (reinterpret_cast<CompositeWidget>(w)->composite.num_children == 0 || (!size_changed && !spacing_changed))
        return False;
    run_preferred_size(w);
    // When the size ends up as it was, Xt sees no geometry change and does not call resize, so new
    // spacing would not show without this layout. Otherwise the layout is left to the resize that
    // follows.
    if (p.preferred_width == XtWidth(old) && p.preferred_height == XtHeight(old))
        layout(w);
    if (p.preferred_width)
        w->core.width = p.preferred_width;
    if (p.preferred_height)
        w->core.height = p.preferred_height;
    return False;
}

XtGeometryResult query_geometry(Widget w, XtWidgetGeometry *request, XtWidgetGeometry *reply)
{
    run_preferred_size(w);
    return DwAnswerQuery(w, request, reply, part(w).preferred_width, part(w).preferred_height);
}

XtGeometryResult geometry_manager(Widget child, XtWidgetGeometry *request, XtWidgetGeometry *)
{
    // Queries are granted without computing anything or touching the child.
    if (request->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    Widget w = XtParent(child);
    DwCaptionPart &p = part(w);
    Dimension pw, ph;
    DwChildPreferredSize(child, nullptr, &pw, &ph);
    // The preferred size must go in before the request is applied, or it would overwrite the width
    // and height asked for.
    child->core.width = pw;
    child->core.height = ph;
    DwApplyRequest(child, request, CWX | CWY | CWWidth | CWHeight | CWBorderWidth);
    // Checking for a positive border keeps the unsigned width from wrapping round to a huge value.
    if ((request->request_mode & CWBorderWidth) && p.relayout && child->core.border_width > 0) {
        --child->core.border_width;  // the step that forced this request
        p.relayout = False;
    }
    // Set before the size method because describe passes it on, and cleared after layout so that
    // later layouts configure this child in the normal way.
    p.instigator = child;
    run_preferred_size(w);
    DwRequestNewSize(w, p.preferred_width, p.preferred_height);
    // Runs whether or not the new size was obtained, as it reads the widget's actual width and
    // height.
    layout(w);
    p.instigator = nullptr;
    return XtGeometryYes;
}

// Also reached with an odd number of children, for instance when a caption is managed before its
// control.
void change_managed(Widget w)
{
    DwCaptionPart &p = part(w);
    run_preferred_size(w);
    DwRequestNewSize(w, p.preferred_width, p.preferred_height);
    layout(w);
    XmeNavigChangeManaged(w);
}

// Other kinds of child are left alone by the constraint methods.
bool is_rect(Widget child) { return XtIsWidget(child) || XmIsGadget(child); }

void constraint_initialize(Widget, Widget child, ArgList, Cardinal *)
{
    if (!is_rect(child))
        return;
    DwCaptionConstraintPart &k = constraints(child);
    DwCaptionClassPart &cp = class_part(XtParent(child));
    // An unknown value is replaced by the default here, at creation, as there is no earlier value
    // to return to. Passing the child lets Motif issue its own warning.
    if (!XmRepTypeValidValue(cp.solitary_id, k.solitary_node, child))
        k.solitary_node = DW_NOT_SOLITARY;
    if (!XmRepTypeValidValue(cp.alignment_id, k.caption_alignment, child))
        k.caption_alignment = DW_CAPTION_CENTER;
}

Boolean constraint_set_values(Widget old, Widget, Widget child, ArgList, Cardinal *)
{
    if (!is_rect(child))
        return False;
    DwCaptionConstraintPart &o = constraints(old);
    DwCaptionConstraintPart &k = constraints(child);
    Widget w = XtParent(child);
    DwCaptionClassPart &cp = class_part(w);
    // A rejected value reverts to the previous one, so the comparison below sees no change and
    // starts no layout.
    if (k.solitary_node != o.solitary_node && !XmRepTypeValidValue(cp.solitary_id, k.solitary_node, child))
        k.solitary_node = o.solitary_node;
    if (k.caption_alignment != o.caption_alignment && !XmRepTypeValidValue(cp.alignment_id, k.caption_alignment, child))
        k.caption_alignment = o.caption_alignment;
    if (XtIsManaged(child) &&
        (k.solitary_node != o.solitary_node || k.caption_alignment != o.caption_alignment ||
         k.stretch_horizontal != o.stretch_horizontal || k.stretch_vertical != o.stretch_vertical)) {
        // A border one wider forces a geometry request, whose manager takes it back off. Xt
        // grants requests itself while the caption is unrealized: the layout of its
        // realization or change_managed then sees the new values.
        if (XtIsRealized(w)) {
            // Lets geometry_manager tell this artificial border step from a border the program
            // really changed. A border of 1 goes to 2 here and comes back to 1 there.
            part(w).relayout = True;
            child->core.border_width = static_cast<Dimension>(child->core.border_width + 1);
        }
    }
    return False;
}
}

// Slots are filled by position, in the order Xt and Motif define. The last group starts with both
// ids at 0, which class_initialize fills in, followed by the size method that subclasses may
// inherit or replace.
DwCaptionClassRec dwCaptionClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        str("DwCaption"),
        sizeof(DwCaptionRec),
        class_initialize,
        class_part_initialize,
        False,
        initialize,
        nullptr,
        XtInheritRealize,
        nullptr,
        0,
        resources,
        XtNumber(resources),
        NULLQUARK,
        True,
        XtExposeCompressMaximal,
        True,
        False,
        nullptr,
        resize,
        expose,
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        nullptr,
        nullptr,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        query_geometry,
        nullptr,
        nullptr,
    },
    {geometry_manager, change_managed, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {constraint_resources, XtNumber(constraint_resources), sizeof(DwCaptionConstraintRec), constraint_initialize,
     nullptr, constraint_set_values, nullptr},
    {XtInheritTranslations, syn_resources, XtNumber(syn_resources), nullptr, 0, XmInheritParentProcess, nullptr},
    {0, 0, preferred_size},
};

WidgetClass dwCaptionWidgetClass = reinterpret_cast<WidgetClass>(&dwCaptionClassRec);

Widget DwCreateCaption(Widget parent, const char *name, ArgList args, Cardinal count)
{
    return XtCreateWidget(name, dwCaptionWidgetClass, parent, args, count);
}
