// Links and selection of the HTML widget: ranges, arming, the view's actions, the X
// selection, cut buffers and the Motif clipboard.
#include <X11/Xatom.h>
#include <X11/Xmu/Atoms.h>
#include <X11/Xmu/StdSel.h>
#include <X11/cursorfont.h>
#include <Xm/CutPaste.h>
#include <Xm/Gadget.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "HTMLcharset.h"
#include "HTMLtext.h"
#include "HTMLview.h"

namespace {

// Pixels the pointer may stray on each axis before a press becomes a drag: from x 100, moving to
// 103 is still a click and 104 is a drag.
constexpr int drag_slack = 3;
// Milliseconds, the unit of X event times. A link held this long or longer isn't followed on
// release.
constexpr Time click_limit = 500;
const char ismap_form[] = "ISMAP Form";

// Two elements without a link don't count as the same link, so ArmLink doesn't spread over plain
// text.
bool same_href(const ElementRec *a, const ElementRec *b)
{
    return a != nullptr && b != nullptr && a->anchorHRef != nullptr && b->anchorHRef != nullptr &&
           std::strcmp(a->anchorHRef, b->anchorHRef) == 0;
}

void order(HTMLRange &r)
{
    if (SwapElements(r.start, r.end, r.start_pos, r.end_pos)) {
        std::swap(r.start, r.end);
        std::swap(r.start_pos, r.end_pos);
    }
}

Cursor hand_cursor(Widget w)
{
    // Created at the first use and kept for the rest of the process, so pointer motion doesn't
    // create a cursor each time.
    static Cursor cursor = None;
    if (cursor == None)
        cursor = XCreateFontCursor(XtDisplay(w), XC_hand2);
    return cursor;
}

int space_width(Widget w) { return html_part(w).fonts[HTML_FONT_NORMAL]->max_bounds.width; }

// The element under an event's pointer (images count as none when no_images).
ElementRec *pointer_element(Widget w, const XEvent *event, int &pos, bool no_images)
{
    // Motion events are read through xbutton as well; Xlib lays out both structures alike up to x
    // and y.
    ElementRec *e = LocateElement(w, event->xbutton.x, event->xbutton.y, &pos);
    return no_images && e != nullptr && e->type == E_IMAGE ? nullptr : e;
}

void set_range(HTMLRange &r, ElementRec *s, int sp, ElementRec *e, int ep) { r = {s, e, sp, ep}; }

// Calls mark(element, start, end) for each text and linefeed element of RANGE in document
// order, with the part of it the range takes; positions are clamped to the texts and kept off
// two-byte characters.
template <class Mark> void for_range(Widget w, HTMLRange range, Mark mark)
{
    // A range with only one end draws nothing. That is the state of h.pending between a press and
    // the first drag.
    if (range.start == nullptr || range.end == nullptr)
        return;
    // The range is passed by value, so ordering and clamping don't reach the caller's copy. A drag
    // to the left can therefore keep its start after its end.
    order(range);
    if (range.start->type == E_TEXT) {
        range.start_pos = std::clamp(range.start_pos, 0, HTMLLastPosition(range.start));
        chkWCbounds1(w, range.start->edata, range.start->edata_len - 1, &range.start_pos);
    }
    if (range.end->type == E_TEXT) {
        range.end_pos = std::clamp(range.end_pos, 0, HTMLLastPosition(range.end));
        chkWCbounds2(w, range.end->edata, range.end->edata_len - 1, &range.end_pos);
    }
    for (ElementRec *e = range.start; e != nullptr; e = e->next) {
        // From position 3 in A to position 2 in C, A is marked from 3 to its last position, B in
        // full and C from 0 to 2. Other element types between the ends are passed over.
        if (e->type == E_TEXT || e->type == E_LINEFEED)
            mark(e, e == range.start ? range.start_pos : 0, e == range.end ? range.end_pos : HTMLLastPosition(e));
        // Tested after the mark, so the end element is included, and the walk also stops at an end
        // that is neither text nor linefeed.
        if (e == range.end)
            break;
    }
}

void mark_selected(ElementRec *e, bool selected, int start, int end)
{
    e->selected = selected;
    e->start_pos = start;
    e->end_pos = end;
}

// Shows the change from the selected range OLD_RANGE to NEW_RANGE, redrawing only the
// elements whose selection changed.
void change_range(Widget w, const HTMLRange &old_range, const HTMLRange &new_range)
{
    struct Before {
        ElementRec *e;
        int selected, start_pos, end_pos;
    };
    std::vector<Before> before;
    auto remember = [&before](ElementRec *e, int, int) {
        before.push_back({e, e->selected, e->start_pos, e->end_pos});
    };
    // Both ranges are recorded before any mark changes, since the comparison below needs the state
    // that is on the screen now.
    for_range(w, old_range, remember);
    for_range(w, new_range, remember);
    // The old range is unmarked before the new one is marked, so elements in both end up selected.
    // In the other order the overlap would be lost.
    for_range(w, old_range, [](ElementRec *e, int start, int end) { mark_selected(e, false, start, end); });
    for_range(w, new_range, [](ElementRec *e, int start, int end) { mark_selected(e, true, start, end); });
    std::vector<ElementRec *> redrawn;
    for (const Before &b : before) {
        ElementRec *e = b.e;
        // Positions matter only while an element is selected. Growing a selection from A to B into
        // A to C leaves A alone and redraws C, and B only if its marked part changed.
        const bool changed = e->selected != b.selected ||
                             (e->selected && (e->start_pos != b.start_pos || e->end_pos != b.end_pos));
        // An element in both ranges was recorded twice; the list of redrawn elements keeps it from
        // being painted twice.
        if (changed && std::find(redrawn.begin(), redrawn.end(), e) == redrawn.end()) {
            RefreshElement(w, e);
            redrawn.push_back(e);
        }
    }
}

void anchor_input(Widget w, XEvent *event)
{
    HTMLPart &h = html_part(w);
    // A release on a gadget child of the view is the gadget's.
    Widget child = XmObjectAtPoint(h.view, static_cast<Position>(event->xbutton.x), static_cast<Position>(event->xbutton.y));
    if (child != nullptr && XmIsGadget(child))
        return;
    int pos = 0;
    ElementRec *e = pointer_element(w, event, pos, false);
    if (e == nullptr || e->anchorHRef == nullptr)
        return;
    // The link's text has to be fetched before DisarmLink, which empties h.current. ArmLink had
    // set that range to cover the whole link.
    char *text = ParseTextToString(h.layout.elements, h.current.start, h.current.end, h.current.start_pos,
                                   h.current.end_pos, space_width(w), h.margin_width);
    // The callback gets the link text on one line, even if the link wraps.
    if (text != nullptr)
        std::replace(text, text + std::strlen(text), '\n', ' ');
    DisarmLink(w);
    // A local copy, so coordinates can be appended without touching the element, and the string
    // stays valid until the callback returns.
    std::string target = e->anchorHRef;
    if (e->type == E_IMAGE && e->pic_data->ismap) {
        // Converts the click from view to image coordinates: with the pointer at 120, scroll_x 30
        // and the image at 100, x is 50.
        const int x = event->xbutton.x + h.scroll_x - e->x;
        const int y = event->xbutton.y + (h.use_vbar ? h.scroll_y : 0) - (e->y + e->y_offset);
        // An image with this special target submits its form with the click position, and the
        // anchor callback isn't called.
        if (std::strcmp(e->anchorHRef, ismap_form) == 0) {
            ImageSubmitForm(e->pic_data->fptr, event, e->pic_data->text, x, y);
            std::free(text);
            return;
        }
        char position[64];
        std::snprintf(position, sizeof position, "?%d,%d", x, y);
        target += position;
    }
    // The structure and both strings last only for the call, so a callback that needs them later
    // must copy them.
    WbAnchorCallbackData data{event, e->ele_id, text, const_cast<char *>(target.c_str())};
    XtCallCallbackList(w, h.anchor_callback, &data);
    std::free(text);
}

// ---- actions (on the view) ----

#define HTML_ACTION(name)                                                     \
    void name(Widget view, XEvent *event, String *params, Cardinal *count) \
    {                                                                         \
        Widget w = html_of_view(view);                                        \
        if (w == nullptr)                                                     \
            return;                                                           \
        name##_on(w, event, params, count);                                   \
    }

void select_start_on(Widget w, XEvent *event, String *, Cardinal *)
{
    HTMLPart &h = html_part(w);
    XUndefineCursor(XtDisplay(w), XtWindow(h.view));
    // Takes the old highlighting off the screen while h.current keeps its ends, which the next
    // step and a Button2 release read.
    DrawRange(w, h.pending, false);
    DrawRange(w, h.current, false);
    // Pending starts out with the old start and no end. The cases below replace it, except on a
    // text link or for a Button2 press on plain text.
    set_range(h.pending, h.current.start, h.current.start_pos, nullptr, 0);
    int pos = 0;
    ElementRec *e = pointer_element(w, event, pos, false);
    if (e == nullptr || e->type == E_IMAGE) {
        // A press on an image or on empty space can't begin a text selection, but an image that is
        // a link is still armed.
        ClearRange(h.pending);
        if (e != nullptr && e->anchorHRef != nullptr)
            ArmLink(w, e);
    } else if (e->anchorHRef != nullptr) {
        ArmLink(w, e);
    } else if (event->xbutton.button != Button2) {
        set_range(h.pending, e, pos, nullptr, 0);
    }
    // Kept for extend_adjust, which measures the drag distance, and extend_end, which measures how
    // long the button was held.
    h.press_x = event->xbutton.x;
    h.press_y = event->xbutton.y;
    h.press_time = event->xbutton.time;
}

void extend_start_on(Widget w, XEvent *event, String *, Cardinal *)
{
    HTMLPart &h = html_part(w);
    int pos = 0;
    ElementRec *e = pointer_element(w, event, pos, true);
    if (e != nullptr) {
        HTMLRange from;
        if (h.pending.start != nullptr) {
            set_range(from, h.pending.start, h.pending.start_pos, e, pos);
        } else if (ElementLessThan(h.current.start, e, h.current.start_pos, pos)) {
            // The end that stays fixed depends on the pointer. With 10 to 20 selected in one
            // element, a press at 30 or 15 extends from 10, while a press at 5 extends from 20
            // back to 5.
            set_range(from, h.current.start, h.current.start_pos, e, pos);
        } else {
            set_range(from, h.current.end, h.current.end_pos, e, pos);
        }
        change_range(w, h.current, from);
        h.pending = from;
    } else if (h.pending.start == nullptr) {
        // With nothing under the pointer the existing selection becomes the pending one, so a
        // following drag can still extend it.
        h.pending = h.current;
    }
    h.press_x = event->xbutton.x;
    h.press_y = event->xbutton.y;
}

void extend_adjust_on(Widget w, XEvent *event, String *, Cardinal *)
{
    HTMLPart &h = html_part(w);
    // Both distances must be within the slack for the motion to be ignored. The press point isn't
    // moved, so coming back close to it is ignored too.
    if (std::abs(event->xmotion.x - h.press_x) <= drag_slack && std::abs(event->xmotion.y - h.press_y) <= drag_slack)
        return;
    if (h.active_anchor != nullptr) {
        // Dragging away from a pressed link gives up the click. Pending is emptied so that the
        // text selection starts where the pointer is now.
        DisarmLink(w);
        ClearRange(h.pending);
    }
    if (event->xmotion.state & Button2Mask) {
        ClearRange(h.current);
        ClearRange(h.pending);
        return;
    }
    int pos = 0;
    ElementRec *e = pointer_element(w, event, pos, true);
    // Without a change of position there is nothing to redraw, which matters because motion events
    // arrive in great numbers.
    if (e == nullptr || (e == h.pending.end && pos == h.pending.end_pos))
        return;
    if (h.pending.start == nullptr)
        set_range(h.pending, e, pos, nullptr, 0);
    // Only the end follows the pointer; the start stays put, even when the pointer passes in front
    // of it. h.current isn't updated until extend_end.
    HTMLRange next = h.pending;
    next.end = e;
    next.end_pos = pos;
    change_range(w, h.pending, next);
    h.pending = next;
}

void extend_end_on(Widget w, XEvent *event, String *params, Cardinal *count)
{
    HTMLPart &h = html_part(w);
    int pos = 0;
    ElementRec *e = pointer_element(w, event, pos, false);
    const unsigned button = event->xbutton.button;
    // A click on a link needs a release on the very element that was pressed, within the time
    // limit. Another element of the same link doesn't count.
    if ((button == Button1 || button == Button2) && h.active_anchor != nullptr && e == h.active_anchor &&
        event->xbutton.time - h.press_time < click_limit) {
        anchor_input(w, event);
        return;
    }
    if (h.active_anchor != nullptr) {
        DisarmLink(w);
        // The link was held too long or left without a drag. Pending gets a start but no end, so
        // the tests below return without making a selection.
        set_range(h.pending, e, pos, nullptr, 0);
    }
    if (button == Button2) {
        // Apart from following links, Button2 makes no selection; pending goes back to the start
        // of the current one.
        set_range(h.pending, h.current.start, h.current.start_pos, nullptr, 0);
        return;
    }
    if (e != nullptr && e->type == E_IMAGE)
        e = nullptr;
    if (e == nullptr && h.pending.end == nullptr) {
        ClearRange(h.current);
        ClearRange(h.pending);
        return;
    }
    // A press and release without a drag never gave pending an end, so there is no new selection
    // to store.
    if (h.pending.end == nullptr)
        return;
    HTMLRange next = h.pending;
    // Released over empty space or an image, the selection keeps the last end the drag reached.
    if (e != nullptr) {
        next.end = e;
        next.end_pos = pos;
    }
    // The stored positions are adjusted here too, because for_range corrects only its own copy and
    // h.current must not keep an end inside a two-byte character.
    if (next.start != nullptr && next.start->type == E_TEXT)
        chkWCbounds1(w, next.start->edata, next.start->edata_len - 1, &next.start_pos);
    if (next.end->type == E_TEXT)
        chkWCbounds2(w, next.end->edata, next.end->edata_len - 1, &next.end_pos);
    change_range(w, h.pending, next);
    h.current = next;
    DrawRange(w, h.current, true);
    ClearRange(h.pending);
    // The selection names come from the action's parameters in the translation table. h.current
    // must be set by now, as the text is read from it.
    OwnSelections(w, params, static_cast<int>(*count), event->xbutton.time);
    // In this mode each finished selection goes to the clipboard at once, and copy_selection does
    // nothing.
    if (h.passive_copy) {
        char *text = RangeText(w, h.current, false);
        CopyToClipboard(w, text);
        std::free(text);
    }
}

void track_motion_on(Widget w, XEvent *event, String *, Cardinal *)
{
    HTMLPart &h = html_part(w);
    auto callback = reinterpret_cast<PointerMotionProc>(h.pointer_motion_callback);
    if (callback == nullptr)
        return;
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(h.view);
    char empty[] = "";
    // Any event other than motion that is bound to this action ends the tracking. The callback
    // gets an empty string, and only if a link was being tracked.
    if (event->type != MotionNotify) {
        if (h.tracked_link != nullptr) {
            h.tracked_link = nullptr;
            callback(w, empty);
            XUndefineCursor(dpy, win);
        }
        return;
    }
    int pos = 0;
    ElementRec *e = LocateElement(w, event->xmotion.x, event->xmotion.y, &pos);
    if (e == nullptr)
        return;
    // Elements are compared, not targets, so moving between two elements of one link calls the
    // callback again. Moving within one element doesn't.
    if (e->anchorHRef != nullptr && e != h.tracked_link) {
        h.tracked_link = e;
        callback(w, e->anchorHRef);
        XDefineCursor(dpy, win, hand_cursor(w));
    } else if (e->anchorHRef == nullptr && h.tracked_link != nullptr) {
        h.tracked_link = nullptr;
        callback(w, empty);
        XUndefineCursor(dpy, win);
    }
}

void html_input_on(Widget w, XEvent *event, String *, Cardinal *)
{
    if (event->type == ButtonRelease)
        anchor_input(w, event);
}

void copy_selection_on(Widget w, XEvent *, String *, Cardinal *)
{
    HTMLPart &h = html_part(w);
    if (h.passive_copy)
        return;
    // True asks for plain text even when h.fancy_selections is set, unlike the passive copy in
    // extend_end.
    char *text = RangeText(w, h.current, true);
    CopyToClipboard(w, text);
    std::free(text);
}

// Each line defines the function Xt calls with the view. It finds the HTML widget through
// html_of_view, returns if there is none, and otherwise passes everything on to the matching _on
// function.
HTML_ACTION(select_start)
HTML_ACTION(extend_start)
HTML_ACTION(extend_adjust)
HTML_ACTION(extend_end)
HTML_ACTION(track_motion)
HTML_ACTION(html_input)
HTML_ACTION(copy_selection)
#undef HTML_ACTION

// ---- selection procedures ----

Boolean convert(Widget view, Atom *selection, Atom *target, Atom *type, XtPointer *value, unsigned long *length,
                int *format)
{
    Widget w = html_of_view(view);
    if (w == nullptr)
        return False;
    HTMLPart &h = html_part(w);
    if (h.current.start == nullptr)
        return False;
    Display *dpy = XtDisplay(view);
    const Atom text_atom = XmuInternAtom(dpy, _XA_TEXT), compound = XmuInternAtom(dpy, _XA_COMPOUND_TEXT);
    const Atom length_atom = XmuInternAtom(dpy, _XA_LENGTH), list_length = XmuInternAtom(dpy, _XA_LIST_LENGTH);
    if (*target == XmuInternAtom(dpy, _XA_TARGETS)) {
        XPointer standard = nullptr;
        unsigned long count = 0;
        int fmt = 0;
        Atom std_type;
        XmuConvertStandardSelection(view, h.selection_time, selection, target, &std_type, &standard, &count, &fmt);
        // Leaves room for the standard targets and the five added below: 12 standard ones would
        // make 17. If the standard conversion supplies none, the list holds just the five.
        auto *atoms = reinterpret_cast<Atom *>(XtMalloc(static_cast<Cardinal>((count + 5) * sizeof(Atom))));
        if (standard != nullptr)
            std::memcpy(atoms, standard, count * sizeof(Atom));
        XtFree(standard);
        for (Atom a : {XA_STRING, text_atom, compound, length_atom, list_length})
            atoms[count++] = a;
        *value = atoms;
        *type = XA_ATOM;
        *length = count;
        *format = 32;
        return True;
    }
    // A request for STRING is answered as STRING; TEXT and COMPOUND_TEXT are both answered with
    // type COMPOUND_TEXT after conversion.
    if (*target == XA_STRING || *target == text_atom || *target == compound) {
        char *text = RangeText(w, h.current, false);
        // Returning False tells Xt to refuse the request, so the requestor learns that no value is
        // coming.
        if (text == nullptr)
            return False;
        if (*target != XA_STRING)
            text = convWCtoCT(w, text);
        *value = XtNewString(text);
        std::free(text);
        *type = *target == XA_STRING ? XA_STRING : compound;
        *length = std::strlen(static_cast<char *>(*value));
        *format = 8;
        return True;
    }
    if (*target == length_atom || *target == list_length) {
        // Xt passes format 32 data as an array of long, whatever the size of long is, so the value
        // is allocated as one.
        auto *n = reinterpret_cast<long *>(XtMalloc(sizeof(long)));
        if (*target == list_length) {
            *n = 1;
        } else {
            // LENGTH counts the bytes of the text before any compound text conversion.
            char *text = RangeText(w, h.current, false);
            *n = text != nullptr ? static_cast<long>(std::strlen(text)) : 0;
            std::free(text);
        }
        *value = n;
        *type = XA_INTEGER;
        *length = 1;
        *format = 32;
        return True;
    }
    XPointer data = nullptr;
    // Targets not handled above go to Xmu, with the time at which the selection was taken.
    const Boolean ok =
        XmuConvertStandardSelection(view, h.selection_time, selection, target, type, &data, length, format);
    *value = data;
    return ok;
}

// Called when another owner takes over a selection. It removes the highlighting, whichever of the
// owned selections was lost.
void lose(Widget view, Atom *)
{
    if (Widget w = html_of_view(view))
        ClearSelection(w);
}

}  // namespace

// Resets the record only. To remove highlighting too, draw the range with selected false first,
// while its ends are still known.
void ClearRange(HTMLRange &range) { range = HTMLRange{}; }

// Marks and repaints each text and linefeed in the range even if nothing changed; change_range is
// the sparing version for drags.
void DrawRange(Widget w, HTMLRange range, bool selected)
{
    for_range(w, range, [w, selected](ElementRec *e, int start, int end) {
        mark_selected(e, selected, start, end);
        RefreshElement(w, e);
    });
}

void ArmLink(Widget w, ElementRec *e)
{
    HTMLPart &h = html_part(w);
    ElementRec *first = e, *last = e;
    // A link may be split over several elements by wrapping or font changes. Neighbours with an
    // equal target are gathered on both sides, so the whole link is armed whichever part was
    // pressed.
    while (first->prev != nullptr && same_href(first->prev, e))
        first = first->prev;
    while (last->next != nullptr && same_href(last->next, e))
        last = last->next;
    // Arming replaces the current selection with the link, which is where anchor_input gets the
    // link's text and DisarmLink the elements to restore.
    h.current = {first, last, 0, HTMLLastPosition(last)};
    h.active_anchor = e;
    for (ElementRec *p = first; p != nullptr; p = p->next) {
        DrawArmed(w, p);
        if (p == last)
            break;
    }
}

void DisarmLink(Widget w)
{
    HTMLPart &h = html_part(w);
    if (h.active_anchor == nullptr)
        return;
    for (ElementRec *p = h.current.start; p != nullptr; p = p->next) {
        // Images need their own refresh because DrawRange handles only texts and linefeeds. This
        // has to happen before the range is cleared.
        if (p->type == E_IMAGE)
            RefreshElement(w, p);
        if (p == h.current.end)
            break;
    }
    DrawRange(w, h.current, false);
    ClearRange(h.current);
    h.active_anchor = nullptr;
    h.force_reparse = False;
}

// Works whether or not a link is armed, while DisarmLink returns early without one. It leaves
// images undrawn.
void ClearSelection(Widget w)
{
    HTMLPart &h = html_part(w);
    DrawRange(w, h.current, false);
    ClearRange(h.current);
    h.active_anchor = nullptr;
    h.force_reparse = False;
}

// Returns null when nothing is selected. Otherwise the callers free the result with free.
// Formatted text is produced only if h.fancy_selections is set and plain is false.
char *RangeText(Widget w, const HTMLRange &r, bool plain)
{
    HTMLPart &h = html_part(w);
    if (r.start == nullptr)
        return nullptr;
    if (h.fancy_selections && !plain)
        return ParseTextToPrettyString(h.fonts, h.layout.elements, r.start, r.end, r.start_pos, r.end_pos,
                                       space_width(w), h.margin_width);
    return ParseTextToString(h.layout.elements, r.start, r.end, r.start_pos, r.end_pos, space_width(w),
                             h.margin_width);
}

void OwnSelections(Widget w, char **names, int count, Time time)
{
    HTMLPart &h = html_part(w);
    if (count <= 0)
        return;
    std::vector<Atom> atoms;
    // Failure is reported and ends the call here, so the exception doesn't travel up into the C
    // interface or an Xt action.
    try {
        atoms.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc &) {
        std::fputs("malloc failed: cannot allocate atom list\n", stderr);
        return;
    }
    XmuInternStrings(XtDisplay(w), names, static_cast<Cardinal>(count), atoms.data());
    h.selection_time = time;
    char *text = RangeText(w, h.current, false);
    static const Atom buffers[] = {XA_CUT_BUFFER0, XA_CUT_BUFFER1, XA_CUT_BUFFER2, XA_CUT_BUFFER3,
                                   XA_CUT_BUFFER4, XA_CUT_BUFFER5, XA_CUT_BUFFER6, XA_CUT_BUFFER7};
    for (Atom a : atoms) {
        // Cut buffers are recognised by atom, and the index in the table is the buffer number:
        // XA_CUT_BUFFER2 gives 2. They receive a copy of the text now, while other selections are
        // converted when asked for.
        const Atom *b = std::find(std::begin(buffers), std::end(buffers), a);
        if (b != std::end(buffers)) {
            // With no text an empty string is stored, which replaces what the buffer held before.
            const char *t = text != nullptr ? text : "";
            XStoreBuffer(XtDisplay(w), t, static_cast<int>(std::strlen(t)), static_cast<int>(b - buffers));
        } else {
            XtOwnSelection(h.view, a, time, convert, lose, nullptr);  // Xt frees each value sent
        }
    }
    std::free(text);
}

void CopyToClipboard(Widget w, const char *text)
{
    if (text == nullptr)
        return;
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    long item = 0;
    XmString label = XmStringCreateLocalized(const_cast<char *>(""));
    // Data may be added only between a successful start and the matching end. If the start fails,
    // for instance because the clipboard is locked, nothing is copied and only the label is freed.
    if (XmClipboardStartCopy(dpy, win, label, CurrentTime, nullptr, nullptr, &item) == XmClipboardSuccess) {
        XmClipboardCopy(dpy, win, item, const_cast<char *>("STRING"), const_cast<char *>(text),
                        static_cast<unsigned long>(std::strlen(text)), 0, nullptr);
        XmClipboardEndCopy(dpy, win, item);
    }
    XmStringFree(label);
}

namespace {

// Builds a fresh table on each call. The strings are the names translation tables use, so changing
// one breaks the bindings that mention it.
std::array<XtActionsRec, HTMLActionCount> make_actions()
{
    return {{
        {const_cast<String>("select-start"), select_start},
        {const_cast<String>("extend-start"), extend_start},
        {const_cast<String>("extend-adjust"), extend_adjust},
        {const_cast<String>("extend-end"), extend_end},
        {const_cast<String>("track-motion"), track_motion},
        {const_cast<String>("HTMLInput"), html_input},
        {const_cast<String>("copy-selection"), copy_selection},
    }};
}

}  // namespace

// The toolkit compiles a class's table in place, so applications get a table of their own.
std::array<XtActionsRec, HTMLActionCount> HTMLActionTable = make_actions();

void RegisterActions(XtAppContext app)
{
    // Built on the first call and kept for the process, so registering with a second application
    // context uses the same table.
    static std::array<XtActionsRec, HTMLActionCount> actions = make_actions();
    XtAppAddActions(app, actions.data(), HTMLActionCount);
}
