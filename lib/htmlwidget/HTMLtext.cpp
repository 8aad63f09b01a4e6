// Element ranges as text: document order, plain text and formatted ("pretty") text.
#include "HTMLtext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Order of two positions: true when (a, pa) is reached from (b, pb) going back.
bool reached_after(const ElementRec *a, const ElementRec *b)
{
    // a and b share an id: a comes first when b follows a before the id changes.
    for (const ElementRec *p = a; p != nullptr && p->ele_id == a->ele_id; p = p->next)
        if (p == b)
            return true;
    return false;
}

void add_blanks(std::string &s, int count)
{
    // A zero or negative count adds nothing, so callers may pass the result of columns()
    // unchecked.
    if (count > 0)
        s.append(static_cast<size_t>(count), ' ');
}

int columns(const ElementRec *e, int space_width, int left_margin)
{
    // The division drops the remainder: x 40, margin 10 and width 7 give 4 columns. An x left of
    // the margin can give a negative count, and a width of 0 or less gives 0 instead of a division
    // by zero.
    return space_width > 0 ? (e->x - left_margin) / space_width : 0;
}

// The part of a text element the range takes.
std::string part(const ElementRec *e, const ElementRec *start, const ElementRec *end, int start_pos, int end_pos)
{
    const int last = HTMLLastPosition(e);
    // The upper bound last + 1 lets a start behind the text give an empty part: with last 4 and
    // start_pos 9, from is 5 while to is at most 4.
    int from = e == start ? std::clamp(start_pos, 0, last + 1) : 0;
    int to = e == end ? std::min(end_pos, last) : last;
    if (e->edata == nullptr || to < from)
        return "";
    return std::string(e->edata + from, static_cast<size_t>(to - from + 1));
}

char *to_c(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p != nullptr)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Headings are recognised by comparing font pointers, and the first match wins when levels share a
// font. 0 means no underline, which the callers test for.
char underline_mark(XFontStruct *const *fonts, const XFontStruct *font)
{
    static const char marks[] = "*=+-~.";
    for (int k = 0; k < 6; ++k)
        if (font != nullptr && font == fonts[HTML_FONT_HEADER1 + k])
            return marks[k];
    return 0;
}

// The lines of the pretty text from START on, appended to OUT as each is complete.
void pretty_lines(XFontStruct *const *fonts, ElementRec *start, ElementRec *end, int start_pos, int end_pos,
                  int space_width, int left_margin, bool line_start, std::string &out)
{
    std::string line;
    int indent = 0;
    // The blanks before the text stay blank in the underline: with indent 2 and a five-letter
    // title, two blanks and five marks come out.
    auto underline = [&](char mark) {
        std::string u = line;
        for (size_t i = static_cast<size_t>(std::min<int>(indent, static_cast<int>(u.size()))); i < u.size(); ++i)
            u[i] = mark;
        return u;
    };
    const ElementRec *last = nullptr;
    for (ElementRec *e = start; e != nullptr; e = e->next) {
        last = e;
        if (e->type == E_TEXT) {
            if (line_start) {
                indent = std::max(columns(e, space_width, left_margin), 0);
                add_blanks(line, indent);
                line_start = false;
            }
            line += part(e, start, end, start_pos, end_pos);
        } else if (e->type == E_BULLET && line_start) {
            // The bullet and its blank take the two columns before the element's x: column 5 gives
            // 3 blanks, "o " and an indent of 5. Near the margin the count of blanks stops at 0.
            const int blanks = std::max(columns(e, space_width, left_margin) - 2, 0);
            add_blanks(line, blanks);
            line += "o ";
            indent = blanks + 2;
            // Text after the bullet continues this line, so the cleared flag keeps it from being
            // indented a second time.
            line_start = false;
        } else if (e->type == E_LINEFEED) {
            out += line + "\n";
            if (char mark = underline_mark(fonts, e->font))
                out += underline(mark) + "\n";
            line.clear();
            indent = 0;
            line_start = true;
        }
        if (e == end)
            break;
    }
    // A range that ends within a line leaves its text here. It gets no final newline, and its
    // underline depends on the font of the last element visited.
    if (!line.empty()) {
        out += line;
        if (char mark = underline_mark(fonts, last->font))
            out += "\n" + underline(mark);
    }
}

// What was collected before the text could not grow; null when nothing was.
char *collected(const std::string &out) { return out.empty() ? nullptr : to_c(out); }

}  // namespace

extern "C" {

int HTMLLastPosition(const ElementRec *e)
{
    return e != nullptr && e->type == E_TEXT ? std::max(e->edata_len - 2, 0) : 0;
}

// Null sorts before any element. Different elements compare by ele_id, then by list order where
// they share the id; positions count only within one element.
int ElementLessThan(ElementRec *a, ElementRec *b, int pos_a, int pos_b)
{
    if (a == nullptr)
        return b != nullptr;
    if (b == nullptr)
        return 0;
    if (a != b) {
        if (a->ele_id != b->ele_id)
            return a->ele_id < b->ele_id;
        // reached_after is also true for a == b, a case the test above has already excluded.
        return reached_after(a, b);
    }
    return pos_a < pos_b;
}

int SwapElements(ElementRec *a, ElementRec *b, int pos_a, int pos_b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    if (a == b)
        return pos_a > pos_b;
    return ElementLessThan(b, a, pos_b, pos_a);
}

char *ParseTextToString(ElementRec *, ElementRec *start, ElementRec *end, int start_pos, int end_pos,
                        int space_width, int left_margin)
{
    if (start == nullptr)
        return nullptr;
    if (end != nullptr && SwapElements(start, end, start_pos, end_pos)) {
        std::swap(start, end);
        std::swap(start_pos, end_pos);
    }
    std::string out;
    try {
        // False at first, so the first text of the range gets no indent. Kinds other than text and
        // line ends leave the flag alone, so a bullet after a line end does not cost the following
        // text its indent.
        bool after_linefeed = false;
        for (ElementRec *e = start; e != nullptr; e = e->next) {
            if (e->type == E_TEXT) {
                if (after_linefeed)
                    add_blanks(out, columns(e, space_width, left_margin));
                out += part(e, start, end, start_pos, end_pos);
                after_linefeed = false;
            } else if (e->type == E_LINEFEED) {
                out += '\n';
                after_linefeed = true;
            }
            // Tested after the element is handled, which makes the range inclusive. A null end
            // never matches, so the walk runs to the end of the list.
            if (e == end)
                break;
        }
    } catch (const std::bad_alloc &) {
        return collected(out);
    }
    return to_c(out);
}

char *ParseTextToPrettyString(XFontStruct *const *fonts, ElementRec *, ElementRec *start, ElementRec *end,
                              int start_pos, int end_pos, int space_width, int left_margin)
{
    if (start == nullptr)
        return nullptr;
    if (end != nullptr && SwapElements(start, end, start_pos, end_pos)) {
        std::swap(start, end);
        std::swap(start_pos, end_pos);
    }
    // A range from the beginning of a line that reaches a line end is indented like the
    // following lines, its bullet included.
    bool line_start = false;
    if (start_pos == 0) {
        ElementRec *p = start->prev;
        const bool bullet = p != nullptr && p->type == E_BULLET && p->line_number == start->line_number;
        // A bullet on the same line is passed over here, so the text right behind it still counts
        // as the beginning of the line.
        const ElementRec *before = bullet ? p->prev : p;
        bool first_of_line = before == nullptr || before->line_number != start->line_number;
        bool reaches_end = false;
        for (ElementRec *e = start; e != nullptr && !reaches_end; e = e->next) {
            reaches_end = e->type == E_LINEFEED;
            if (e == end)
                break;
        }
        if (first_of_line && reaches_end) {
            line_start = true;
            // Moving start back to the bullet does not change the text taken: start_pos is 0 here,
            // and part() begins at 0 for elements other than start.
            if (bullet)
                start = p;
        }
    }
    std::string out;
    try {
        pretty_lines(fonts, start, end, start_pos, end_pos, space_width, left_margin, line_start, out);
    } catch (const std::bad_alloc &) {
        return collected(out);
    }
    return to_c(out);
}

}  // extern "C"
