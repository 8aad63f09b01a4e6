// Public functions of the HTML widget: replacing and growing the document, queries,
// scrolling to elements, links and line breaks, selection and search.
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HTMLtext.h"
#include "HTMLview.h"

namespace {

ElementRec *elements(Widget w) { return html_part(w).layout.elements; }

// Returns the first element in list order with this id, or null when there is none. The walk is
// linear, so code that needs the element more than once should keep the pointer.
ElementRec *by_id(Widget w, int id)
{
    for (ElementRec *e = elements(w); e != nullptr; e = e->next)
        if (e->ele_id == id)
            return e;
    return nullptr;
}

// A null name matches nothing, so callers can pass an optional argument straight through. Names
// are compared byte for byte, case included, and the first match wins.
ElementRec *by_anchor_name(Widget w, const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (ElementRec *e = elements(w); e != nullptr; e = e->next)
        if (e->anchorName != nullptr && std::strcmp(e->anchorName, name) == 0)
            return e;
    return nullptr;
}

// Highest valid scroll_y: a document 1000 high in a view of 300 gives 700, and one that fits in
// the view gives 0 rather than a negative number.
int largest_scroll(const HTMLPart &h) { return std::max(h.doc_height - h.view_height, 0); }

// Copies the vector into one malloc block, so C callers can release it with free. An empty vector
// gives null with a count of 0. The elements are copied into raw memory, so T has to be a plain
// type such as a pointer, an int or a struct of pointers.
template <typename T> T *new_array(const std::vector<T> &v, int *count)
{
    *count = static_cast<int>(v.size());
    if (v.empty())
        return nullptr;
    auto *a = static_cast<T *>(std::malloc(v.size() * sizeof(T)));
    if (a != nullptr)
        std::copy(v.begin(), v.end(), a);
    return a;
}

char *dup(const char *s) { return s != nullptr ? strdup(s) : nullptr; }

// The first elements of every run of consecutive elements with one link target.
std::vector<ElementRec *> link_runs(Widget w)
{
    std::vector<ElementRec *> runs;
    const char *last = nullptr;
    for (ElementRec *e = elements(w); e != nullptr; e = e->next) {
        const char *href = e->anchorHRef;
        if (href != nullptr && (last == nullptr || std::strcmp(last, href) != 0))
            runs.push_back(e);
        // An element without a link sets last to null and so ends the run. Targets a, a, none, a,
        // b therefore yield the first, fourth and fifth elements.
        last = href;
    }
    return runs;
}

// Empties the records only and redraws nothing, unlike ClearSelection. It suits callers that have
// just replaced the texts and repaint the view anyway.
void reset_ranges(HTMLPart &h)
{
    ClearRange(h.current);
    ClearRange(h.pending);
    h.active_anchor = nullptr;
    h.tracked_link = nullptr;
    h.force_reparse = False;
}

// Steps shared by HTMLSetText and HTMLAppendText: false when there is nothing to do.
bool replace(Widget w, char *text, char *header, char *footer, WidgetInfo *widget_list)
{
    // A single null part still counts as work and is handed on as null; the call is dropped only
    // when all three are null.
    if (text == nullptr && header == nullptr && footer == nullptr)
        return false;
    HTMLPart &h = html_part(w);
    h.active_anchor = nullptr;
    // HideWidgets runs while h.widget_list still holds the previous list; the new one is stored
    // before the texts are replaced.
    HideWidgets(w);
    h.widget_list = widget_list;
    FreeForms(w);
    HTMLReplaceTexts(w, text, header, footer);
    return true;
}

// ---- search ----

struct Cell {
    ElementRec *e;
    int pos;  // character position; 0 for a linefeed
    unsigned char c;
};

// Flattens the document into one run of characters, so a search can cross element borders. Each
// cell remembers its element and position, which lets a hit be turned back into references.
std::vector<Cell> cells(Widget w, bool caseless)
{
    std::vector<Cell> v;
    for (ElementRec *e = elements(w); e != nullptr; e = e->next) {
        if (e->type == E_TEXT && e->edata != nullptr) {
            // The last of the edata_len bytes is left out: with edata_len 3, cells are made for
            // positions 0 and 1.
            for (int p = 0; p < e->edata_len - 1; ++p) {
                auto c = static_cast<unsigned char>(e->edata[p]);
                // Only the ASCII letters A to Z are folded, the same rule HTMLSearchText applies
                // to the pattern. Other bytes are compared as they are.
                v.push_back({e, p, caseless && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c});
            }
        } else if (e->type == E_LINEFEED) {
            // A linefeed counts as a space, so a phrase typed with a blank is also found where it
            // wraps to the next line.
            v.push_back({e, 0, ' '});
        }
    }
    return v;
}

ElementRef ref_at(const Cell &c) { return {c.e->ele_id, c.pos}; }
// The end reference lies one past the last matched character: a match ending at position 4 gives
// 5. HTMLSetSelection takes the 1 off again, so a search result can be passed to it directly.
ElementRef ref_after(const Cell &c)
{
    return c.e->type == E_LINEFEED ? ElementRef{c.e->ele_id, 0} : ElementRef{c.e->ele_id, c.pos + 1};
}

}  // namespace

extern "C" {

void HTMLSetText(Widget w, char *text, char *header, char *footer, int id, char *anchor, WidgetInfo *widgets)
{
    if (!replace(w, text, header, footer, widgets))
        return;
    HTMLPart &h = html_part(w);
    // The lookup comes after replace, so the name is sought in the elements present after the new
    // texts are in. A matching name overrides the id argument; otherwise id stays in force.
    if (ElementRec *named = by_anchor_name(w, anchor))
        id = named->ele_id;
    h.scroll_x = 0;
    ElementRec *target = id != 0 ? by_id(w, id) : nullptr;
    // Leaves 2 pixels above the target and stays within the scroll range. With a document of 1000
    // and a view of 300, a target at 500 scrolls to 498, one at 900 is held at 700, and a missing
    // target goes to the top.
    h.scroll_y = std::clamp(target != nullptr ? target->y - 2 : 0, 0, largest_scroll(h));
    h.scrolled_from_end = h.scrolled_sideways = False;
    HTMLSetBars(w);
    MoveWidgets(w);
    // Only a realized view has a window to clear. Width and height 0 reach to the window's edges,
    // and True asks for the expose events that repaint it.
    if (XtIsRealized(h.view))
        XClearArea(XtDisplay(w), XtWindow(h.view), 0, 0, 0, 0, True);
    reset_ranges(h);
}

// The id and anchor arguments are ignored; the position follows from how the view was scrolled
// before.
void HTMLAppendText(Widget w, char *text, char *header, char *footer, int, char *, WidgetInfo *widgets)
{
    if (!replace(w, text, header, footer, widgets))
        return;
    HTMLPart &h = html_part(w);
    h.scroll_x = 0;
    // Jumps to the new end only if the document is taller than the view and neither scroll flag is
    // set. Otherwise scroll_y is kept, so a reader who has moved away isn't pulled along.
    if (h.doc_height > h.view_height && !h.scrolled_from_end && !h.scrolled_sideways)
        h.scroll_y = largest_scroll(h);
    HTMLSetBars(w);
    MoveWidgets(w);
    reset_ranges(h);
    HTMLRedrawRect(w, 0, 0, h.view_width, h.view_height);
    HTMLClearBelowText(w);
}

char *HTMLGetText(Widget w, int mode)
{
    HTMLPart &h = html_part(w);
    ElementRec *first = elements(w);
    const int space = h.fonts[HTML_FONT_NORMAL]->max_bounds.width;
    // Modes below 2 give plain text; 2 and above give the formatted version, which also needs the
    // fonts. Both cover the document from its first element with no end element set.
    if (mode < 2)
        return ParseTextToString(first, first, nullptr, 0, 0, space, h.margin_width);
    return ParseTextToPrettyString(h.fonts, first, first, nullptr, 0, 0, space, h.margin_width);
}

char *HTMLGetTextAndSelection(Widget w, char **start, char **end, char **insert)
{
    HTMLPart &h = html_part(w);
    // Works on a copy, so putting the ends into document order leaves the widget's own range as it
    // was.
    HTMLRange r = h.current;
    if (SwapElements(r.start, r.end, r.start_pos, r.end_pos)) {
        std::swap(r.start, r.end);
        std::swap(r.start_pos, r.end_pos);
    }
    std::string text;
    // Offsets are collected rather than pointers because the string may move as it grows; -1 means
    // not met. If "Hello" and a linefeed come first, position 2 in the next element becomes offset
    // 6 + 2 = 8.
    long s = -1, t = -1, i = -1;
    for (ElementRec *e = elements(w); e != nullptr; e = e->next) {
        if (e->type == E_TEXT) {
            if (e == r.start)
                s = static_cast<long>(text.size()) + r.start_pos;
            if (e == r.end)
                t = static_cast<long>(text.size()) + r.end_pos;
            if (e == h.pending.start)
                i = static_cast<long>(text.size()) + h.pending.start_pos;
            text += e->edata;
        } else if (e->type == E_LINEFEED) {
            text += ' ';
        }
    }
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    if (out == nullptr) {
        std::fputs("malloc failed: No space for return string\n", stderr);
        return nullptr;
    }
    // The terminator is copied too. The three results point into this one block, so they stay
    // valid only as long as the returned string does, and an offset still at -1 becomes null.
    std::memcpy(out, text.c_str(), text.size() + 1);
    *start = s >= 0 ? out + s : nullptr;
    *end = t >= 0 ? out + t : nullptr;
    *insert = i >= 0 ? out + i : nullptr;
    return out;
}

int HTMLPositionToId(Widget w, int x, int y)
{
    HTMLPart &h = html_part(w);
    // An unscrolled view reports 0 whatever the point is, and HTMLGotoId takes 0 as the top of the
    // document.
    if (h.scroll_y == 0)
        return 0;
    int pos = 0;
    if (ElementRec *e = LocateElement(w, x, y, &pos))
        return e->ele_id;
    const HTMLLayoutContext &c = h.layout;
    ElementRec *found = nullptr;
    // With no element under the point, the last line starting at or above it is used. Adding
    // scroll_y turns the view's y into a document position, and null line entries are skipped.
    for (int i = 0; i < c.line_count; ++i)
        if (c.lines[i] != nullptr && c.lines[i]->y <= y + h.scroll_y)
            found = c.lines[i];
    return found != nullptr ? found->ele_id : 0;
}

// Gives document coordinates, not the view coordinates that HTMLPositionToId takes. An unknown id
// returns -1 and sets both outputs to 0.
int HTMLIdToPosition(Widget w, int id, int *x, int *y)
{
    ElementRec *e = by_id(w, id);
    *x = e != nullptr ? e->x : 0;
    *y = e != nullptr ? e->y : 0;
    return e != nullptr ? 1 : -1;
}

void HTMLGotoId(Widget w, int id)
{
    HTMLPart &h = html_part(w);
    if (!h.use_vbar)
        return;
    // Id 0 means the top of the document, while any other id that isn't found leaves the view
    // where it is.
    ElementRec *e = id != 0 ? by_id(w, id) : nullptr;
    if (id != 0 && e == nullptr)
        return;
    const int target = std::clamp(e != nullptr ? e->y - 2 : 0, 0, largest_scroll(h));
    int slider = 0, inc = 0, page = 0, value = 0;
    // The current slider size and increments are read first so they can be written back unchanged;
    // only the value is meant to move.
    XmScrollBarGetValues(h.vbar, &value, &slider, &inc, &page);
    // The final True makes the scroll bar call its value-changed callbacks. This function doesn't
    // set scroll_y itself, so the scrolling depends on that notification.
    XmScrollBarSetValues(h.vbar, target, slider, inc, page, True);
    if (h.use_hbar) {
        XmScrollBarGetValues(h.hbar, &value, &slider, &inc, &page);
        XmScrollBarSetValues(h.hbar, 0, slider, inc, page, True);
    }
}

int HTMLAnchorToPosition(Widget w, char *name, int *x, int *y)
{
    ElementRec *e = by_anchor_name(w, name);
    *x = e != nullptr ? e->x : 0;
    *y = e != nullptr ? e->y : 0;
    return e != nullptr ? 1 : -1;
}

// Reports a missing name as 0, whereas HTMLAnchorToPosition reports it as -1.
int HTMLAnchorToId(Widget w, char *name)
{
    ElementRec *e = by_anchor_name(w, name);
    return e != nullptr ? e->ele_id : 0;
}

int HTMLAnchorHRefToId(Widget w, char *href)
{
    if (href != nullptr)
        for (ElementRec *e = elements(w); e != nullptr; e = e->next)
            if (e->anchorHRef != nullptr && std::strcmp(e->anchorHRef, href) == 0)
                return e->ele_id;
    return 0;
}

// Lists one entry per run from link_runs, so a link split over several elements appears once, but
// a target used again later is listed again. The caller owns both the array and the strings in it.
char **HTMLGetHRefs(Widget w, int *count)
{
    std::vector<char *> hrefs;
    for (ElementRec *e : link_runs(w))
        hrefs.push_back(dup(e->anchorHRef));
    return new_array(hrefs, count);
}

// Walks the same runs as HTMLGetHRefs, so on an unchanged document entry i of both arrays belongs
// to the same link.
int *HTMLGetHRefIds(Widget w, int *count)
{
    std::vector<int> ids;
    for (ElementRec *e : link_runs(w))
        ids.push_back(e->ele_id);
    return new_array(ids, count);
}

char **HTMLGetImageSrcs(Widget w, int *count)
{
    std::vector<char *> srcs;
    for (mark_up *m = html_part(w).html_objects; m != nullptr; m = m->next) {
        if (m->type != M_IMAGE || m->is_end)
            continue;
        char *src = ParseMarkTag(m->start, "img", "src");
        // Images with a missing or empty src are left out. Strings that are kept pass to the
        // caller with the array; the others are freed here.
        if (src != nullptr && *src != '\0')
            srcs.push_back(src);
        else
            std::free(src);
    }
    return new_array(srcs, count);
}

LinkInfo *HTMLGetLinks(Widget w, int *count)
{
    std::vector<LinkInfo> links;
    for (mark_up *m = html_part(w).html_objects; m != nullptr; m = m->next) {
        if (m->type != M_BASE)
            continue;
        // An end mark adds an entry with both fields null, so the result follows the order of the
        // marks one for one.
        if (m->is_end)
            links.push_back({nullptr, nullptr});
        else
            links.push_back({ParseMarkTag(m->start, "base", "href"), ParseMarkTag(m->start, "base", "role")});
    }
    return new_array(links, count);
}

WidgetInfo *HTMLGetWidgetInfo(Widget w) { return html_part(w).widget_list; }

void HTMLFreeImageInfo(Widget w)
{
    FreeColors(XtDisplay(w), DefaultColormapOfScreen(XtScreen(w)));
    FreeImages(w);
}

void HTMLRetestAnchors(Widget w, VisitTestProc test)
{
    HTMLPart &h = html_part(w);
    // Without a test argument the widget's own test is used; if that is null too, every link is
    // shown as unvisited.
    if (test == nullptr)
        test = reinterpret_cast<VisitTestProc>(h.previously_visited_test);
    for (ElementRec *e = elements(w); e != nullptr; e = e->next) {
        if (e->anchorHRef == nullptr)
            continue;
        const bool visited = test != nullptr && test(w, e->anchorHRef) != 0;
        e->fg = visited ? h.visitedAnchor_fg : h.anchor_fg;
        e->underline_number = visited ? h.num_visitedAnchor_underlines : h.num_anchor_underlines;
        e->dashed_underline = visited ? h.dashed_visitedAnchor_lines : h.dashed_anchor_lines;
        // Widgets and rules take the new attributes as well but aren't redrawn here.
        if (e->type != E_WIDGET && e->type != E_HRULE)
            RefreshElement(w, e);
    }
}

void HTMLClearSelection(Widget w) { ClearSelection(w); }

void HTMLSetSelection(Widget w, ElementRef *start, ElementRef *end)
{
    // A null reference, an id below 1 or a negative position means that end isn't given. A proper
    // id that isn't in the document sets unknown, and the call then returns with the old selection
    // untouched.
    auto find = [w](const ElementRef *r, ElementRec *&e, bool &unknown) {
        e = nullptr;
        if (r == nullptr || r->id <= 0 || r->pos < 0)
            return;
        e = by_id(w, r->id);
        unknown = unknown || e == nullptr;
    };
    ElementRec *s = nullptr, *t = nullptr;
    bool unknown = false;
    find(start, s, unknown);
    find(end, t, unknown);
    if (unknown)
        return;
    HTMLPart &h = html_part(w);
    ClearSelection(w);
    const int sp = s != nullptr ? std::min(start->pos, HTMLLastPosition(s)) : 0;
    // The given end is exclusive and the stored one inclusive: position 5 is stored as 4, and 0
    // stays 0.
    const int ep = t != nullptr ? std::clamp(end->pos - 1, 0, HTMLLastPosition(t)) : 0;
    h.current = {s, t, sp, ep};
    DrawRange(w, h.current, true);
    ClearRange(h.pending);
    h.selection_time = CurrentTime;
    char primary[] = "PRIMARY", cut[] = "CUT_BUFFER0";
    char *names[] = {primary, cut};
    // Must follow the assignment of h.current, because the text for the cut buffer is taken from
    // that range.
    OwnSelections(w, names, 2, CurrentTime);
}

int HTMLSearchText(Widget w, char *pattern, ElementRef *start, ElementRef *end, int backward, int caseless)
{
    if (pattern == nullptr || start == nullptr || end == nullptr || *pattern == '\0')
        return -1;
    std::string pat(pattern);
    if (caseless)
        for (char &c : pat)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    const std::vector<Cell> v = cells(w, caseless != 0);
    if (v.empty())
        return -1;
    // The cell the scan begins with.
    long at;
    // An id below 1 asks for a scan from the document's start, or from its end when searching
    // backward.
    if (start->id < 1) {
        at = backward ? static_cast<long>(v.size()) - 1 : 0;
    } else {
        ElementRec *e = by_id(w, start->id);
        if (e == nullptr)
            return -1;
        const int pos = std::clamp(start->pos, 0, HTMLLastPosition(e));
        at = -1;
        for (size_t i = 0; i < v.size() && at < 0; ++i)
            if (v[i].e == e && v[i].pos == pos)
                at = static_cast<long>(i);
        // The first cell that lies after the element in document order is used instead, also when
        // searching backward.
        for (size_t i = 0; i < v.size() && at < 0; ++i)  // an element without characters
            if (ElementLessThan(e, v[i].e, pos, v[i].pos))
                at = static_cast<long>(i);
        if (at < 0)
            return -1;
    }
    const long n = static_cast<long>(v.size()), len = static_cast<long>(pat.size());
    const long step = backward ? -1 : 1;
    long k = 0, begun = 0;
    for (long i = at; i >= 0 && i < n;) {
        // A backward scan compares the pattern from its last character: for "cat" it looks for t,
        // then a, then c at falling cell numbers.
        const auto want = static_cast<unsigned char>(pat[static_cast<size_t>(backward ? len - 1 - k : k)]);
        if (v[static_cast<size_t>(i)].c == want) {
            if (k == 0)
                begun = i;
            if (++k == len) {
                // Going backward, the match began at its last character and ended at its first, so
                // the roles of begun and i are exchanged. The references are written only on
                // success.
                const Cell &first = v[static_cast<size_t>(backward ? i : begun)];
                const Cell &last = v[static_cast<size_t>(backward ? begun : i)];
                *start = ref_at(first);
                *end = ref_after(last);
                return 1;
            }
            i += step;
        } else if (k > 0) {
            k = 0;  // the mismatching byte may begin the next attempt
        } else {
            i += step;
        }
    }
    return -1;
}

int HTMLHighlightHRef(Widget w, int id)
{
    ElementRec *e = by_id(w, id);
    if (e == nullptr)
        return -1;
    HTMLPart &h = html_part(w);
    ArmLink(w, e);
    const int top = e->y - (h.use_vbar ? h.scroll_y : 0);
    const int width = e->type == E_TEXT ? e->width : 0;
    // Scrolls only if the element isn't in view. With y 520, scroll_y 300, a view 200 high and a
    // line height of 20, top is 220, beyond the limit of 180, so the view moves.
    if (top < 0 || top > h.view_height - e->line_height || e->x - h.scroll_x > h.view_width - width)
        HTMLGotoId(w, id);
    return 0;
}

int HTMLUnhighlightHRef(Widget w, int id)
{
    ElementRec *e = by_id(w, id);
    if (e == nullptr)
        return -1;
    HTMLPart &h = html_part(w);
    // DisarmLink returns at once when no link is armed, so the link is armed first to give it a
    // range to undo.
    if (h.active_anchor == nullptr)
        ArmLink(w, e);
    else
        h.active_anchor = e;
    DisarmLink(w);
    return 0;
}

namespace {
// Reports the number held in the chosen field for the first and last text elements of the first
// selected run, or -1 for both without one. Selected linefeeds keep the run going but supply no
// number.
void selection_numbers(Widget w, int *first, int *last, int ElementRec::*field)
{
    *first = *last = -1;
    bool in_run = false;
    for (ElementRec *e = elements(w); e != nullptr; e = e->next) {
        if (e->type != E_TEXT && e->type != E_LINEFEED)
            continue;
        // An unselected text or linefeed closes the run; elements of other types are passed over
        // and don't break it.
        if (!e->selected) {
            if (in_run)
                return;
            continue;
        }
        if (e->type != E_TEXT)
            continue;
        if (!in_run)
            *first = e->*field;
        *last = e->*field;
        in_run = true;
    }
}
}  // namespace

void HTMLGetSelectionLines(Widget w, int *first, int *last)
{
    selection_numbers(w, first, last, &ElementRec::line_number);
}

void HTMLGetSelectionLineBreaks(Widget w, int *first, int *last)
{
    selection_numbers(w, first, last, &ElementRec::line_break);
}

void HTMLGotoLineBreak(Widget w, int n)
{
    int id = 0;
    // Stops before the first element whose line_break reaches n and keeps the id before it. For
    // values 0, 0, 1, 1 and n = 1 that is the second element; n = 0 leaves id 0, the top.
    for (ElementRec *e = elements(w); e != nullptr && e->line_break < n; e = e->next)
        id = e->ele_id;
    HTMLGotoId(w, id);
}

void HTMLSetSensitivity(Widget w, Boolean sensitive)
{
    // The link is disarmed first, because an insensitive view no longer receives the release that
    // would do it.
    if (!sensitive)
        DisarmLink(w);
    XtSetSensitive(html_part(w).view, sensitive);
}

void HTMLSetPassiveCopyToClipboard(Widget w, Boolean passive) { html_part(w).passive_copy = passive; }

void HTMLGlobalSetImageDir(char *directory) { _HTMLclient_imagedir_set(directory); }

// The widget isn't used: this makes the same call as HTMLGlobalSetImageDir, so the directory isn't
// kept per widget.
void HTMLSetImageDir(Widget, char *directory) { _HTMLclient_imagedir_set(directory); }

void HTMLGlobalAddImage(char *name, int count, char **files, int *thresholds)
{
    _HTMLclient_image_add(name, count, files, thresholds);
}

}  // extern "C"
