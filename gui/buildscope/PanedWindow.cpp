/*
 * Implements a Motif manager widget that lines up panes along one axis, with a sash and a
 * separator in the gaps. Layout runs in three steps: the panes' current sizes are copied into
 * their desired sizes, refigure fits those to the widget through DwPaneRefigure, and commit moves
 * the windows. Managing, resizing, geometry requests and sash actions all end in these steps,
 * differing in which pane gives way first. Panes are kept ahead of sashes and separators in the
 * child list, and the changing flag marks the times when the widget is working on its own
 * children.
 */
#include "PanedWindow.h"

#include <Xm/BaseClassP.h>
#include <Xm/ManagerP.h>
#include <Xm/SashP.h>
#include <Xm/SeparatoG.h>
#include <Xm/XmP.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "PanedLayout.h"

namespace {
// Xt's tables want non-const strings; the literals behind the cast must not be written to.
String str(const char *s) { return const_cast<String>(s); }

// Xt allocates this for every child, sashes and separators included. The first five fields are
// filled from resources before constraint_initialize runs, which then sets the private ones.
struct PanedConstraintPart {
    Boolean allow_resize;
    Dimension min, max;
    Boolean skip_adjust;
    // A negative index means no particular place: the pane goes after the others.
    short position_index;
    // Private: panes, and for sashes and separators the pane they belong to.
    Boolean is_pane;
    // The working size along the axis, kept as int so that sums and differences cannot wrap as an
    // unsigned Dimension would. It may differ from the real size until commit.
    int desired;
    // A pane points to its sash and separator; those two point back through pane.
    Widget sash, separator, pane;
};
// The manager's part has to stay first, because the superclass reads its fields from the start of
// the same block.
struct PanedConstraintRec {
    XmManagerConstraintPart manager;
    PanedConstraintPart paned;
};

// Lives outside the widget record, since Xt allocates records without running constructors and
// copies them byte by byte in XtSetValues. The old and new copies seen by set_values therefore
// share one state.
struct PanedState {
    bool changing = false;  // in change_managed, or making its own children
    // Cleared when the parent refuses the size asked for; realize then skips its resize.
    bool resizeAtRealize = true;
    int start = 0;          // root coordinate where a drag began
    // Indices among the managed panes, chosen when a drag starts and used until it ends; -1 means
    // there is no adjustable pane on that side.
    int above = -1, below = -1;
    int pending = 0;        // keyboard increment waiting for its timer
    XtIntervalId keyTimer = 0;
    Widget keySash = nullptr;
    // Null until the widget is realized, and draw_tracks does nothing before then.
    GC track = nullptr;
    // Kept because a line is erased by drawing it again at the same place.
    std::vector<int> lines;  // track lines drawn
};

struct PanedPart {
    Dimension marginWidth, marginHeight, spacing;
    Boolean refigureMode, separatorOn;
    Position sashIndent;
    Dimension sashWidth, sashHeight, sashShadowThickness;
    unsigned char orientation;
    PanedState *state;
};
}

typedef struct {
    XtPointer extension;
} DwPanedWindowClassPart;
// The parts repeat the superclass chain in order, so Xt and Motif can treat the record as one of
// theirs; the widget's own part comes last. The instance record below follows the same rule.
typedef struct _DwPanedWindowClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    DwPanedWindowClassPart paned_class;
} DwPanedWindowClassRec;
typedef struct _DwPanedWindowRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    PanedPart paned;
} DwPanedWindowRec;

namespace {
PanedPart &part(Widget w) { return reinterpret_cast<_DwPanedWindowRec *>(w)->paned; }
PanedState &state(Widget w) { return *part(w).state; }
// Valid for children of a paned window only, as other parents allocate different constraint
// records.
PanedConstraintPart &con(Widget c) { return static_cast<PanedConstraintRec *>(c->core.constraints)->paned; }
// Major means along this axis and minor across it; the helpers below hide which of width and
// height that is.
bool vertical(Widget w) { return part(w).orientation != XmHORIZONTAL; }
int major_of(Widget w, Widget c) { return vertical(w) ? XtHeight(c) : XtWidth(c); }
int minor_of(Widget w, Widget c) { return vertical(w) ? XtWidth(c) : XtHeight(c); }
int major_margin(Widget w) { return vertical(w) ? part(w).marginHeight : part(w).marginWidth; }
int minor_margin(Widget w) { return vertical(w) ? part(w).marginWidth : part(w).marginHeight; }
void warn(Widget w, const char *text) { XmeWarning(w, const_cast<char *>(text)); }

// The managed panes in child order.
std::vector<Widget> panes_of(Widget w)
{
    // Indices used for refiguring and for the sashes count this list, not the child list, so an
    // unmanaged pane shifts the numbers of those after it.
    std::vector<Widget> panes;
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) {
        Widget k = c->composite.children[i];
        if (XtIsRectObj(k) && con(k).is_pane && XtIsManaged(k))
            panes.push_back(k);
    }
    return panes;
}

// A copy: changes to it reach the widgets only when refigure writes the sizes back. Sizes come
// from desired, which callers must have set.
std::vector<DwPane> layout_of(const std::vector<Widget> &panes)
{
    std::vector<DwPane> l;
    for (Widget p : panes)
        l.push_back({con(p).desired, con(p).min, con(p).max, bool(con(p).skip_adjust), int(XtBorderWidth(p)), 0});
    return l;
}

// Refigures the desired sizes; the positions come back in POSITIONS.
std::vector<int> refigure(Widget w, const std::vector<Widget> &panes, int index, bool forward, bool keepIndex,
                          bool overrideSkip)
{
    std::vector<DwPane> l = layout_of(panes);
    // Empty positions make commit do nothing, so with refigureMode off the desired sizes and the
    // children stay as they are.
    if (panes.empty() || !part(w).refigureMode)
        return {};
    DwPaneRefigure(l, vertical(w) ? XtHeight(w) : XtWidth(w), major_margin(w), part(w).spacing, index, forward,
                   keepIndex, overrideSkip);
    std::vector<int> positions;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        con(panes[i]).desired = l[i].size;
        positions.push_back(l[i].position);
    }
    return positions;
}

// Turns axis terms into x, y, width and height: in a vertical widget major position 51, minor
// position 3 and sizes 46 by 94 become x 3, y 51, width 94, height 46. Sizes are raised to 1
// because X rejects windows of size zero.
void configure(Widget w, Widget c, int majorPos, int minorPos, int majorSize, int minorSize)
{
    majorSize = std::max(majorSize, 1);
    minorSize = std::max(minorSize, 1);
    if (vertical(w))
        XtConfigureWidget(c, static_cast<Position>(minorPos), static_cast<Position>(majorPos),
                          static_cast<Dimension>(minorSize), static_cast<Dimension>(majorSize), XtBorderWidth(c));
    else
        XtConfigureWidget(c, static_cast<Position>(majorPos), static_cast<Position>(minorPos),
                          static_cast<Dimension>(majorSize), static_cast<Dimension>(minorSize), XtBorderWidth(c));
}

// Puts panes, separators and sashes where the desired sizes say.
void commit(Widget w, const std::vector<Widget> &panes, const std::vector<int> &positions)
{
    // Positions and desired sizes must come from the same refigure call, or the panes would
    // overlap or leave holes.
    PanedPart &p = part(w);
    const int minor = vertical(w) ? XtWidth(w) : XtHeight(w);
    for (std::size_t i = 0; i < panes.size() && i < positions.size(); ++i) {
        Widget pane = panes[i];
        PanedConstraintPart &c = con(pane);
        const int border = i + 1 < panes.size() ? XtBorderWidth(pane) : XtBorderWidth(w);
        configure(w, pane, positions[i], minor_margin(w), c.desired, minor - 2 * (minor_margin(w) + border));
        // The middle of the gap after the pane: position 3, size 40, no border and spacing 8 give
        // 47. A sash 10 long without a border then starts at 42.
        const int gapCentre = positions[i] + c.desired + 2 * XtBorderWidth(pane) + p.spacing / 2;
        if (c.separator && XtIsManaged(c.separator)) {
            const int size = major_of(w, c.separator);
            // The separator starts at minor position 0 and takes the full width across, ignoring
            // the margin.
            configure(w, c.separator, gapCentre - size / 2 - XtBorderWidth(c.separator), 0, size, minor);
        }
        if (c.sash && XtIsManaged(c.sash)) {
            const int sashMajor = major_of(w, c.sash), sashMinor = minor_of(w, c.sash);
            configure(w, c.sash, gapCentre - sashMajor / 2 - XtBorderWidth(c.sash),
                      DwSashMinorPosition(p.sashIndent, minor, sashMinor, XtBorderWidth(c.sash)), sashMajor,
                      sashMinor);
            // A sash can be longer than the gap, as with the defaults of 10 and 8, and would be
            // partly hidden by its neighbours if it were not on top. Raising needs a window, hence
            // the check.
            if (XtIsRealized(c.sash))
                XRaiseWindow(XtDisplay(c.sash), XtWindow(c.sash));
        }
    }
}

// Refits the current sizes after a change of margins, spacing or sashes. Starting forward from
// pane 0, it lets the second pane give way first.
void relayout(Widget w)
{
    const std::vector<Widget> panes = panes_of(w);
    for (Widget pane : panes)
        con(pane).desired = major_of(w, pane);
    commit(w, panes, refigure(w, panes, 0, true, false, false));
}

// Asks the parent for the size the panes need.
void request_size(Widget w, const std::vector<Widget> &panes)
{
    // The major size is what would hold the panes unchanged: sizes 40 and 50 without borders,
    // margin 3 and spacing 8 give 90 + 6 + 8 = 104. Across the axis the widest pane decides.
    int widest = 0, total = 0;
    for (Widget pane : panes) {
        widest = std::max(widest, minor_of(w, pane) + 2 * int(XtBorderWidth(pane)));
        total += major_of(w, pane) + 2 * int(XtBorderWidth(pane));
    }
    const int minor = widest + 2 * (minor_margin(w) + XtBorderWidth(w));
    const int major = std::max(1, total + 2 * major_margin(w) + (int(panes.size()) - 1) * part(w).spacing);
    Dimension width = static_cast<Dimension>(vertical(w) ? minor : major);
    Dimension height = static_cast<Dimension>(vertical(w) ? major : minor);
    Dimension gw, gh;
    XtGeometryResult r = XtMakeResizeRequest(w, width, height, &gw, &gh);
    // On a compromise the parent has changed nothing yet; it has to be asked again with the size
    // it offered.
    while (r == XtGeometryAlmost)
        r = XtMakeResizeRequest(w, gw, gh, &gw, &gh);
    if (r == XtGeometryNo)
        state(w).resizeAtRealize = false;
}

// Runs when a child is managed or unmanaged, and is also called directly after changes of order or
// limits. It brings the panes within their limits, decides which sashes and separators show, asks
// the parent for room and lays out.
void change_managed(Widget w)
{
    PanedState &s = state(w);
    // Managing a sash or separator below calls this method again through Xt; the flag ends that
    // inner call at once.
    if (s.changing)
        return;
    s.changing = true;
    const std::vector<Widget> panes = panes_of(w);
    int widest = 0;
    for (Widget pane : panes) {
        PanedConstraintPart &c = con(pane);
        widest = std::max(widest, minor_of(w, pane));
        const int size = std::clamp(major_of(w, pane), int(c.min), int(c.max));
        // The position 0, 0 is provisional here and further down; commit sets the real one.
        if (size != major_of(w, pane))
            configure(w, pane, 0, 0, size, minor_of(w, pane));
    }
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) {
        Widget k = cw->composite.children[i];
        if (!XtIsRectObj(k) || !con(k).is_pane)
            continue;
        PanedConstraintPart &c = con(k);
        // A pane managed after the widget was realized gets its window here, before its sash is
        // managed.
        if (XtIsRealized(w) && XtIsManaged(k))
            XtRealizeWidget(k);
        c.desired = major_of(w, k);
        // The last managed pane has no gap after it, so neither a sash nor a separator. When
        // another pane becomes the last one, its own are unmanaged here.
        const bool last = !panes.empty() && k == panes.back();
        const bool shown = XtIsManaged(k) && !last;
        if (c.separator)
            (shown && part(w).separatorOn) ? XtManageChild(c.separator) : XtUnmanageChild(c.separator);
        // A pane whose minimum equals its maximum cannot change size, so it shows no sash.
        if (c.sash)
            (shown && c.min != c.max) ? XtManageChild(c.sash) : XtUnmanageChild(c.sash);
        if (XtIsManaged(k))
            configure(w, k, 0, 0, c.desired, widest);
    }
    // The request comes before the layout, because refigure fits the panes into whatever size the
    // parent has granted.
    request_size(w, panes);
    if (XtIsRealized(w))
        commit(w, panes, refigure(w, panes, 0, true, false, false));
    s.changing = false;
    // Motif's keyboard traversal has to be told about the changed set of managed children.
    XmeNavigChangeManaged(w);
}

// Works backward from the last pane, which therefore takes the change first: with sizes 40 and 50,
// growing from 104 to 124 makes the last one 70 if its maximum allows. Keeping the index pane
// means it is not cut below its minimum when the panes cannot fit.
void resize(Widget w)
{
    const std::vector<Widget> panes = panes_of(w);
    for (Widget pane : panes)
        con(pane).desired = major_of(w, pane);
    commit(w, panes, refigure(w, panes, static_cast<int>(panes.size()) - 1, false, true, false));
}

// The pane whose sash is SASH, and its index among the panes.
int pane_index(Widget sash, const std::vector<Widget> &panes)
{
    // The result is -1 while the pane is unmanaged; callers must check before using it as an
    // index.
    Widget pane = con(sash).pane;
    auto found = std::find(panes.begin(), panes.end(), pane);
    return found == panes.end() ? -1 : static_cast<int>(found - panes.begin());
}

// Replaces the lines on screen with those for POSITIONS; an empty list just erases. The inverting
// GC makes a second drawing of a line restore what was below it, so the old lines must go before
// the new ones are stored.
void draw_tracks(Widget w, const std::vector<int> &positions)
{
    PanedState &s = state(w);
    if (!s.track || !XtIsRealized(w))
        return;
    Display *d = XtDisplay(w);
    auto line = [&](int at) {
        if (vertical(w))
            XDrawLine(d, XtWindow(w), s.track, 0, at, XtWidth(w), at);
        else
            XDrawLine(d, XtWindow(w), s.track, at, 0, at, XtHeight(w));
    };
    for (int at : s.lines)
        line(at);  // erase
    s.lines.clear();
    // Starts at 1 because no boundary lies before the first pane. With position 51 and spacing 8
    // the line falls at 51 - 5 = 46, inside the gap from 43 to 51.
    for (std::size_t i = 1; i < positions.size(); ++i)
        s.lines.push_back(positions[i] - (2 + part(w).spacing) / 2);
    for (int at : s.lines)
        line(at);
}

// Uses root coordinates, which do not depend on the window that reported the event. Motion and
// button events keep them in different structures, and a missing event counts as 0.
int pointer_major(Widget w, XEvent *event)
{
    if (!event)
        return 0;
    const bool motion = event->type == MotionNotify;
    const int x = motion ? event->xmotion.x_root : event->xbutton.x_root;
    const int y = motion ? event->xmotion.y_root : event->xbutton.y_root;
    return vertical(w) ? y : x;
}

// Grows pane GROWN by AMOUNT and refigures from INDEX in DIRECTION; commits when COMMIT, else
// shows track lines.
void move_boundary(Widget w, const std::vector<Widget> &panes, int grown, int amount, int index, bool forward,
                   bool commitNow)
{
    // Starts from the real sizes on each call. During a drag these do not change until the commit,
    // so AMOUNT must be the whole distance from the drag's start, not the latest step.
    for (Widget pane : panes)
        con(pane).desired = major_of(w, pane);
    PanedConstraintPart &g = con(panes[static_cast<std::size_t>(grown)]);
    g.desired = std::max(1, g.desired + amount);
    // Skipped panes are adjusted too, since the user asked for the move. With 40 and 50 in 104,
    // growing pane 0 by 10 makes 50 and 50; the forward walk then cuts the second to 40, and the
    // positions become 3 and 61.
    const std::vector<int> positions = refigure(w, panes, index, forward, false, true);
    if (commitNow)
        commit(w, panes, positions);
    else
        draw_tracks(w, positions);
}

// Applies the key steps gathered since the first press as one move and commits it at once, without
// track lines.
void key_timer(XtPointer client, XtIntervalId *)
{
    Widget w = static_cast<Widget>(client);
    PanedState &s = state(w);
    // Cleared first, as the timer is spent: the next key press must start a new one.
    s.keyTimer = 0;
    const std::vector<Widget> panes = panes_of(w);
    const int index = pane_index(s.keySash, panes);
    std::vector<DwPane> l = layout_of(panes);
    // The pane may have been unmanaged while the timer ran; the gathered steps are then dropped.
    if (index >= 0) {
        const int above = DwPaneAbove(l, index), below = DwPaneBelow(l, index);
        // A negative sum grows the pane after the sash and takes the room from the panes before
        // it, walking backward from the nearest. A sum of -3 makes the lower pane 3 larger. A
        // positive one works the other way round.
        if (s.pending < 0 && below >= 0)
            move_boundary(w, panes, below, -s.pending, below - 1, false, true);
        else if (s.pending > 0 && above >= 0)
            move_boundary(w, panes, above, s.pending, above, true, true);
    }
    s.pending = 0;
}

// Handles the sash's callback; the first letter of the first parameter selects the step, in either
// case. A drag is one S, then M for the motions, then C. K stands alone and is finished by
// key_timer.
void sash_action(Widget sash, XtPointer client, XtPointer call)
{
    Widget w = static_cast<Widget>(client);
    PanedState &s = state(w);
    auto *data = static_cast<SashCallData>(call);
    if (!data || data->num_params < 1) {
        warn(w, "DwPanedWindow: the sash action needs a parameter");
        return;
    }
    const std::vector<Widget> panes = panes_of(w);
    const int index = pane_index(sash, panes);
    // A sash whose pane is not among the managed ones has nothing to move.
    if (index < 0)
        return;
    const std::vector<DwPane> l = layout_of(panes);
    switch (std::toupper(static_cast<unsigned char>(data->params[0][0]))) {
    case 'S':
        s.above = DwPaneAbove(l, index);
        s.below = DwPaneBelow(l, index);
        s.start = pointer_major(w, data->event);
        break;
    case 'M': {
        // Forward motion grows the pane above and other motion grows the one below, so the growing
        // pane keeps its size while the others give way. Without an adjustable pane above, a
        // forward drag shrinks the one below instead.
        const int delta = pointer_major(w, data->event) - s.start;
        if (delta > 0 && s.above >= 0)
            move_boundary(w, panes, s.above, delta, s.above, true, false);
        else if (s.below >= 0)
            move_boundary(w, panes, s.below, -delta, s.below - 1, false, false);
        break;
    }
    case 'C':
        // Erases the track lines, then commits the desired sizes left by the last M. The real
        // sizes are not read again here, because that would undo the drag.
        draw_tracks(w, {});
        commit(w, panes, refigure(w, panes, std::max(s.above, 0), true, true, true));
        break;
    case 'K': {
        if (data->num_params < 3) {
            warn(w, "DwPanedWindow: the sash key action needs three parameters");
            return;
        }
        const String size = data->params[1], direction = data->params[2];
        // The second parameter chooses 10 or 1 pixels; the third turns the step negative when it
        // begins with U, Le or Fi.
        int step = std::toupper(static_cast<unsigned char>(size[0])) == 'L' ? 10 : 1;
        const bool back = std::toupper(static_cast<unsigned char>(direction[0])) == 'U' ||
                          strncasecmp(direction, "Le", 2) == 0 || strncasecmp(direction, "Fi", 2) == 0;
        if (back)
            step = -step;
        // Repeated presses within the multi-click time add up instead of causing a layout each:
        // two steps of 10 and one of -1 become a single move by 19.
        if (s.keyTimer) {
            s.pending += step;
        } else {
            s.pending = step;
            s.keySash = sash;
            s.keyTimer = XtAppAddTimeOut(XtWidgetToApplicationContext(w),
                                         static_cast<unsigned long>(XtGetMultiClickTime(XtDisplay(w))), key_timer, w);
        }
        break;
    }
    default: warn(w, "DwPanedWindow: unknown sash action");
    }
}

// Turns a new child into a pane and gives it a sash and a separator, both left unmanaged until
// change_managed decides whether they show.
void insert_child(Widget c)
{
    Widget w = XtParent(c);
    PanedState &s = state(w);
    // The superclass stores the child first, asking insert_position for the place; is_pane is
    // still False then, so the new pane is not yet counted.
    reinterpret_cast<CompositeWidgetClass>(xmManagerWidgetClass)->composite_class.insert_child(c);
    if (s.changing || !XtIsRectObj(c))
        return;
    PanedPart &p = part(w);
    PanedConstraintPart &pc = con(c);
    pc.is_pane = True;
    // Creating the two helpers comes back into this method and into constraint_initialize; the
    // flag keeps them from being made panes with sashes of their own.
    s.changing = true;
    pc.separator = XtVaCreateWidget("separator", xmSeparatorGadgetClass, w, XmNborderWidth, 0,
                                    XmNhighlightThickness, 0, XmNseparatorType, XmSHADOW_ETCHED_IN, XmNmargin, 0,
                                    XmNorientation, vertical(w) ? XmHORIZONTAL : XmVERTICAL, XmNnavigationType,
                                    XmNONE, nullptr);
    pc.sash = XtVaCreateWidget("sash", xmSashWidgetClass, w, XmNwidth, p.sashWidth, XmNheight, p.sashHeight,
                               XmNshadowThickness, p.sashShadowThickness, XmNunitType, XmPIXELS, nullptr);
    XtAddCallback(pc.sash, XmNcallback, sash_action, w);
    // The back links let pane_index find the pane from the sash that reports an action.
    con(pc.separator).pane = con(pc.sash).pane = c;
    s.changing = false;
    unsigned char navigation = XmNONE;
    XtVaGetValues(c, XmNnavigationType, &navigation, nullptr);
    // Makes the pane a stop for the Tab key unless it already has a navigation type. Gadgets are
    // left alone.
    if (navigation == XmNONE && XtIsWidget(c))
        XtVaSetValues(c, XmNnavigationType, XmTAB_GROUP, nullptr);
}

// The number of panes at the start of W's child list.
Cardinal leading_panes(CompositeWidget w)
{
    // Counts unmanaged panes as well, unlike panes_of, because it describes places in the child
    // list.
    Cardinal panes = 0;
    while (panes < w->composite.num_children && XtIsRectObj(w->composite.children[panes]) &&
           con(w->composite.children[panes]).is_pane)
        ++panes;
    return panes;
}

// Panes first: a new pane goes after the panes, or to its positionIndex among them.
Cardinal insert_position(Widget c)
{
    // Sashes and separators carry index -1 and so land just behind the panes. After A and then B
    // are created, the list reads A, B, B's sash and separator, A's sash and separator.
    const Cardinal panes = leading_panes(reinterpret_cast<CompositeWidget>(XtParent(c)));
    const short wanted = con(c).position_index;
    return wanted >= 0 && static_cast<Cardinal>(wanted) < panes ? static_cast<Cardinal>(wanted) : panes;
}

// Repairs a minimum or maximum: false after a warning.
bool check_limits(Widget c)
{
    // The minimum is repaired first, since the test of the maximum relies on it: 0 and 0 become 1
    // and 2, and 5 and 3 become 5 and 6.
    PanedConstraintPart &p = con(c);
    bool fine = true;
    if (p.min == 0) {
        warn(c, "paneMinimum must be greater than 0; it is set to 1");
        p.min = 1;
        fine = false;
    }
    if (p.max == 0 || p.max < p.min) {
        warn(c, "paneMaximum must be greater than paneMinimum; it is set to paneMinimum + 1");
        p.max = static_cast<Dimension>(p.min + 1);
        fine = false;
    }
    return fine;
}

// Runs before insert_child, so a child starts as no pane and is promoted there.
void constraint_initialize(Widget, Widget c, ArgList, Cardinal *)
{
    if (!XtIsRectObj(c))
        return;
    PanedConstraintPart &p = con(c);
    p.is_pane = False;
    p.sash = p.separator = p.pane = nullptr;
    // The widget's own sash or separator: a position index from a resource file must not place it
    // among the panes.
    if (state(XtParent(c)).changing)
        p.position_index = -1;
    check_limits(c);
    p.desired = 0;
}

// Moves pane C to INDEX among the panes, the panes between shifting over; every pane's
// position index becomes its index.
void move_pane(Widget c, Cardinal index)
{
    // INDEX must be below the number of leading panes, which the caller checks; a larger one would
    // rotate sashes into the panes' part of the list.
    CompositeWidget w = reinterpret_cast<CompositeWidget>(XtParent(c));
    WidgetList children = w->composite.children;
    const Cardinal panes = leading_panes(w);
    const Widget *found = std::find(children, children + panes, c);
    if (found == children + panes)
        return;
    const Cardinal from = static_cast<Cardinal>(found - children);
    // Moving A to 2 in A B C D gives B C A D, and moving D to 1 gives A D B C. The others keep
    // their order.
    if (from < index)
        std::rotate(children + from, children + from + 1, children + index + 1);
    else
        std::rotate(children + index, children + from, children + from + 1);
    for (Cardinal i = 0; i < panes; ++i)
        con(children[i]).position_index = static_cast<short>(i);
}

// Reacts to a changed position index or changed limits of a pane; sashes and separators are
// ignored. It returns False because the layout moves the windows itself and no redraw is needed.
Boolean constraint_set_values(Widget old, Widget, Widget c, ArgList, Cardinal *)
{
    if (!XtIsRectObj(c) || !con(c).is_pane)
        return False;
    PanedConstraintPart &o = con(old), &p = con(c);
    if (p.position_index != o.position_index) {
        const Cardinal panes = leading_panes(reinterpret_cast<CompositeWidget>(XtParent(c)));
        if (p.position_index >= 0 && static_cast<Cardinal>(p.position_index) < panes) {
            move_pane(c, static_cast<Cardinal>(p.position_index));
            change_managed(XtParent(c));
            // The new place is the layout's own: no request of the pane's to undo it.
            old->core.x = c->core.x;
            old->core.y = c->core.y;
            old->core.width = c->core.width;
            old->core.height = c->core.height;
        } else {
            // An index outside the panes is refused by putting the old one back.
            p.position_index = o.position_index;
        }
    }
    if (p.min == o.min && p.max == o.max)
        return False;
    // Here the repaired values are not kept: bad new limits give way to the previous pair.
    if (!check_limits(c)) {
        p.min = o.min;
        p.max = o.max;
    }
    Widget w = XtParent(c);
    if (p.sash && p.min == p.max)
        XtUnmanageChild(p.sash);
    // The new limits apply at once to the real size, from which change_managed then takes the
    // desired one.
    const int size = std::clamp(major_of(w, c), int(p.min), int(p.max));
    if (size != major_of(w, c))
        configure(w, c, 0, 0, size, minor_of(w, c));
    change_managed(w);
    return False;
}

// Creates the state that destroy deletes. A size left at zero becomes 10, since X cannot make an
// empty window.
void initialize(Widget, Widget w, ArgList, Cardinal *)
{
    part(w).state = new PanedState;
    if (!XtWidth(w))
        w->core.width = 10;
    if (!XtHeight(w))
        w->core.height = 10;
}

// Creates the window through the superclass, then the track GC, then lays out, and realizes the
// managed children last so that their windows start out at their fitted sizes.
void realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attributes)
{
    *mask |= CWBitGravity | CWDontPropagate;
    attributes->bit_gravity = NorthWestGravity;
    // Key and pointer events that no one selects on this window stop here instead of passing to
    // the windows above it.
    attributes->do_not_propagate_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    xmManagerWidgetClass->core_class.realize(w, mask, attributes);
    XGCValues values;
    // Inverting makes a second drawing undo the first, and including inferiors lets the lines show
    // across the panes' windows.
    values.function = GXinvert;
    values.foreground = reinterpret_cast<XmManagerWidget>(w)->manager.foreground;
    values.subwindow_mode = IncludeInferiors;
    state(w).track = XtGetGC(w, GCFunction | GCForeground | GCSubwindowMode, &values);
    if (state(w).resizeAtRealize)
        resize(w);
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i)
        if (XtIsManaged(c->composite.children[i]))
            XtRealizeWidget(c->composite.children[i]);
}

// The timer has to go first: key_timer would otherwise run with a pointer to a destroyed widget.
// The GC came from XtGetGC and so is released, not freed.
void destroy(Widget w)
{
    PanedState *s = part(w).state;
    if (s->keyTimer)
        XtRemoveTimeOut(s->keyTimer);
    if (s->track)
        XtReleaseGC(w, s->track);
    delete s;
}

// Passes changed sash and separator settings on to the helpers of the panes, then lays out again
// if a value that affects placement has changed.
Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    PanedPart &o = part(old), &p = part(w);
    // A sash size of zero is refused by keeping the old one.
    if (!p.sashWidth)
        p.sashWidth = o.sashWidth;
    if (!p.sashHeight)
        p.sashHeight = o.sashHeight;
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) {
        Widget k = c->composite.children[i];
        if (!XtIsRectObj(k) || !con(k).is_pane)
            continue;
        PanedConstraintPart &pc = con(k);
        if (pc.sash && (p.sashWidth != o.sashWidth || p.sashHeight != o.sashHeight || p.sashShadowThickness != o.sashShadowThickness))
            XtVaSetValues(pc.sash, XmNwidth, p.sashWidth, XmNheight, p.sashHeight, XmNshadowThickness, p.sashShadowThickness,
                          nullptr);
        if (pc.separator && p.separatorOn != o.separatorOn && c->composite.num_children > 2 && XtIsManaged(k))
            p.separatorOn ? XtManageChild(pc.separator) : XtUnmanageChild(pc.separator);
    }
    if (p.marginWidth != o.marginWidth || p.marginHeight != o.marginHeight || p.spacing != o.spacing ||
        p.sashWidth != o.sashWidth || p.sashHeight != o.sashHeight || p.sashIndent != o.sashIndent ||
        p.separatorOn != o.separatorOn)
        relayout(w);
    return False;
}

// What pane C may have across the axis when it asks for WANTED: at least the widest pane; more
// when the parent lets the widget grow to fit it (only asked, for a query), else its size now.
int granted_minor(Widget w, Widget c, const std::vector<Widget> &panes, int wanted, bool query)
{
    // The asking pane is in this list too if managed, so a request for less than its present size
    // is answered with at least that size.
    int widest = 0;
    for (Widget pane : panes)
        widest = std::max(widest, minor_of(w, pane));
    if (wanted <= widest)
        return widest;
    // What the widget needs around the pane: with margin 3 and no border, a pane asking for 150
    // makes the widget ask for 156.
    const int frame = 2 * (minor_margin(w) + XtBorderWidth(c));
    XtWidgetGeometry ask{}, answer{};
    ask.request_mode = (vertical(w) ? CWWidth : CWHeight) | (query ? XtCWQueryOnly : 0);
    (vertical(w) ? ask.width : ask.height) = static_cast<Dimension>(wanted + frame);
    XtGeometryResult r = XtMakeGeometryRequest(w, &ask, &answer);
    // Accepts the parent's compromise by asking for exactly that; a query must not, because it may
    // change nothing.
    if (r == XtGeometryAlmost && !query) {
        ask = answer;
        r = XtMakeGeometryRequest(w, &ask, &answer);
    }
    if (r == XtGeometryNo)
        return minor_of(w, c);
    if (r == XtGeometryAlmost)
        return (vertical(w) ? answer.width : answer.height) - frame;
    // After a real grant the widget already has its new size, so the pane's share is read from it.
    return query ? wanted : (vertical(w) ? XtWidth(w) : XtHeight(w)) - frame;
}

// Panes ask for sizes within their limits; sashes and separators are placed as asked.
XtGeometryResult geometry_manager(Widget c, XtWidgetGeometry *request, XtWidgetGeometry *reply)
{
    Widget w = XtParent(c);
    // These requests come from the widget's own helpers, and the fields are set directly because a
    // manager that answers yes must have updated them itself.
    if (!con(c).is_pane) {
        if (request->request_mode & CWX)
            c->core.x = request->x;
        if (request->request_mode & CWY)
            c->core.y = request->y;
        if (request->request_mode & CWWidth)
            c->core.width = request->width;
        if (request->request_mode & CWHeight)
            c->core.height = request->height;
        return XtGeometryYes;
    }
    // Before realization a pane may still ask for its size; afterwards only allowResize lets it.
    if (XtIsRealized(c) && !con(c).allow_resize)
        return XtGeometryNo;
    const bool along = vertical(w);
    const XtGeometryMask majorBit = along ? CWHeight : CWWidth, minorBit = along ? CWWidth : CWHeight;
    // The layout decides positions, so a request without a size is refused.
    if (!(request->request_mode & (CWWidth | CWHeight)))
        return XtGeometryNo;
    const std::vector<Widget> panes = panes_of(w);
    const bool query = request->request_mode & XtCWQueryOnly;
    int wantedMajor = major_of(w, c), grantedMajor = wantedMajor;
    if (request->request_mode & majorBit) {
        wantedMajor = along ? request->height : request->width;
        // With a maximum of 100, a pane asking for 120 gets the answer almost with 100; repeating
        // the request with 100 is then accepted.
        grantedMajor = std::clamp(wantedMajor, int(con(c).min), int(con(c).max));
    }
    int wantedMinor = minor_of(w, c), grantedMinor = wantedMinor;
    if (request->request_mode & minorBit) {
        wantedMinor = along ? request->width : request->height;
        grantedMinor = granted_minor(w, c, panes, wantedMinor, query);
    }
    // A request that also names a position gets a compromise holding the sizes alone.
    if (grantedMajor != wantedMajor || grantedMinor != wantedMinor || (request->request_mode & (CWX | CWY))) {
        if (reply) {
            reply->request_mode = CWWidth | CWHeight;
            reply->width = static_cast<Dimension>(along ? grantedMinor : grantedMajor);
            reply->height = static_cast<Dimension>(along ? grantedMajor : grantedMinor);
        }
        return XtGeometryAlmost;
    }
    // A query has its answer now and must leave the layout untouched.
    if (query)
        return XtGeometryYes;
    for (Widget pane : panes)
        con(pane).desired = major_of(w, pane);
    // Overrides the real size just copied for this pane. The refigure starts after it and keeps
    // it, so later panes give way first and it does not take the overflow.
    con(c).desired = grantedMajor;
    const auto found = std::find(panes.begin(), panes.end(), c);
    const int index = found == panes.end() ? 0 : static_cast<int>(found - panes.begin());
    commit(w, panes, refigure(w, panes, index, true, true, false));
    return XtGeometryYes;
}

// Toolkit code that asks XmIsPanedWindow sees a paned window.
void class_part_initialize(WidgetClass wc) { _XmFastSubclassInit(wc, XmPANED_WINDOW_BIT); }

// Offsets into the widget record; the name is defined again below for the constraint record, so
// each table must stand between its own pair of define and undef.
#define OFFSET(field) XtOffsetOf(DwPanedWindowRec, paned.field)
// Xt fills these fields before initialize runs. The insertPosition entry replaces the superclass's
// default with insert_position, which keeps the panes first in the child list. The negative sash
// indent is measured from the far edge.
XtResource resources[] = {
    {str(XmNmarginWidth), str(XmCMarginWidth), str(XmRHorizontalDimension), sizeof(Dimension), OFFSET(marginWidth),
     XmRImmediate, reinterpret_cast<XtPointer>(3)},
    {str(XmNmarginHeight), str(XmCMarginHeight), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(marginHeight),
     XmRImmediate, reinterpret_cast<XtPointer>(3)},
    {str(XmNspacing), str(XmCSpacing), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(spacing), XmRImmediate,
     reinterpret_cast<XtPointer>(8)},
    {str(XmNrefigureMode), str(XmCBoolean), str(XmRBoolean), sizeof(Boolean), OFFSET(refigureMode), XmRImmediate,
     reinterpret_cast<XtPointer>(True)},
    {str(XmNseparatorOn), str(XmCSeparatorOn), str(XmRBoolean), sizeof(Boolean), OFFSET(separatorOn), XmRImmediate,
     reinterpret_cast<XtPointer>(True)},
    {str(XmNsashIndent), str(XmCSashIndent), str(XmRVerticalPosition), sizeof(Position), OFFSET(sashIndent),
     XmRImmediate, reinterpret_cast<XtPointer>(-10)},
    {str(XmNsashWidth), str(XmCSashWidth), str(XmRHorizontalDimension), sizeof(Dimension), OFFSET(sashWidth),
     XmRImmediate, reinterpret_cast<XtPointer>(10)},
    {str(XmNsashHeight), str(XmCSashHeight), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(sashHeight),
     XmRImmediate, reinterpret_cast<XtPointer>(10)},
    {str(XmNsashShadowThickness), str(XmCShadowThickness), str(XmRHorizontalDimension), sizeof(Dimension),
     OFFSET(sashShadowThickness), XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str(XmNinsertPosition), str(XmCInsertPosition), str(XmRFunction), sizeof(XtOrderProc),
     XtOffsetOf(DwPanedWindowRec, composite.insert_position), XmRImmediate, reinterpret_cast<XtPointer>(insert_position)},
    {str(XmNorientation), str(XmCOrientation), str(XmROrientation), sizeof(unsigned char), OFFSET(orientation),
     XmRImmediate, reinterpret_cast<XtPointer>(XmVERTICAL)},
};
// The sizes in the widget's unit type: set and read through the conversions of its axis.
XmSyntheticResource syn_resources[] = {
    {str(XmNmarginWidth), sizeof(Dimension), OFFSET(marginWidth), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {str(XmNmarginHeight), sizeof(Dimension), OFFSET(marginHeight), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNspacing), sizeof(Dimension), OFFSET(spacing), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNsashIndent), sizeof(Position), OFFSET(sashIndent), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNsashWidth), sizeof(Dimension), OFFSET(sashWidth), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {str(XmNsashHeight), sizeof(Dimension), OFFSET(sashHeight), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNsashShadowThickness), sizeof(Dimension), OFFSET(sashShadowThickness), XmeFromHorizontalPixels,
     XmeToHorizontalPixels},
};
#undef OFFSET
#define OFFSET(field) XtOffsetOf(PanedConstraintRec, paned.field)
// Limits are converted with the vertical functions whatever the orientation.
XmSyntheticResource syn_constraint_resources[] = {
    {str(XmNpaneMinimum), sizeof(Dimension), OFFSET(min), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNpaneMaximum), sizeof(Dimension), OFFSET(max), XmeFromVerticalPixels, XmeToVerticalPixels},
};
// Read for each child before constraint_initialize: limits from 1 to 1000, no resizing at the
// pane's own wish, and no fixed place.
XtResource constraint_resources[] = {
    {str(XmNallowResize), str(XmCBoolean), str(XmRBoolean), sizeof(Boolean), OFFSET(allow_resize), XmRImmediate,
     reinterpret_cast<XtPointer>(False)},
    {str(XmNpaneMinimum), str(XmCPaneMinimum), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(min),
     XmRImmediate, reinterpret_cast<XtPointer>(1)},
    {str(XmNpaneMaximum), str(XmCPaneMaximum), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(max),
     XmRImmediate, reinterpret_cast<XtPointer>(1000)},
    {str(XmNskipAdjust), str(XmCBoolean), str(XmRBoolean), sizeof(Boolean), OFFSET(skip_adjust), XmRImmediate,
     reinterpret_cast<XtPointer>(False)},
    {str(XmNpositionIndex), str(XmCPositionIndex), str(XmRShort), sizeof(short), OFFSET(position_index), XmRImmediate,
     reinterpret_cast<XtPointer>(-1)},
};
#undef OFFSET
}

// Entries are matched by position to the fields of Xt's and Motif's class parts, so none may be
// left out or moved. The redisplay function draws the gadgets, since separators have no window and
// depend on their parent for it.
DwPanedWindowClassRec dwPanedWindowClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        str("DwPanedWindow"),
        sizeof(DwPanedWindowRec),
        nullptr,
        class_part_initialize,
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
        [](Widget w, XEvent *event, Region region) { XmeRedisplayGadgets(w, event, region); },
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        nullptr,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        nullptr,
        nullptr,
        nullptr,
    },
    {geometry_manager, change_managed, insert_child, XtInheritDeleteChild, nullptr},
    {constraint_resources, XtNumber(constraint_resources), sizeof(PanedConstraintRec), constraint_initialize, nullptr,
     constraint_set_values, nullptr},
    {XtInheritTranslations, syn_resources, XtNumber(syn_resources), syn_constraint_resources,
     XtNumber(syn_constraint_resources), XmInheritParentProcess, nullptr},
    {nullptr},
};

// The class pointer that XtCreateWidget and subclass tests take; Xt completes the record when the
// class is first used.
WidgetClass dwPanedWindowWidgetClass = reinterpret_cast<WidgetClass>(&dwPanedWindowClassRec);

// Returns the widget unmanaged, so the caller can set its attachments before managing it.
Widget DwCreatePanedWindow(Widget parent, const char *name, ArgList args, Cardinal count)
{
    return XtCreateWidget(name, dwPanedWindowWidgetClass, parent, args, count);
}
