// Layout engine: one pass over the parsed records with a set of layout state variables.
#include "HTMLlayout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "HTMLcharset.h"
#include "HTMLform.h"
#include "HTMLimage.h"

namespace {

// Marks a line that has no baseline yet. baseline() tests for it by equality, while
// basic_line_end() treats it like any other value of zero or less.
constexpr int ascent_unset = -100;

bool is_blank(char c)
{
    auto u = static_cast<unsigned char>(c);
    // Bytes of 128 and up are tested out first, so half of a two-byte character never counts as a
    // blank, whatever the locale says.
    return u < 128 && std::isspace(u) != 0;
}
bool is_high(char c) { return static_cast<unsigned char>(c) >= 128; }

// Charsets whose words end after each two-byte character.
bool breaks_after_wide(int charset)
{
    return charset == 129 || charset == 130 || charset == 193 || charset == 194;
}

// Punctuation and closing parentheses never wrap alone.
bool punctuation_only(const std::string &word)
{
    return std::all_of(word.begin(), word.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 128 && (std::ispunct(u) != 0) && c != '(' && c != '[' && c != '{';
    });
}

int font_line_height(const XFontStruct *f)
{
    // A font's logical descent and its deepest glyph can differ; taking the larger keeps deep
    // glyphs inside the line.
    return f->max_bounds.ascent + std::max<int>(f->descent, f->max_bounds.descent);
}

[[noreturn]] void out_of_memory(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

// The copy comes from malloc because the element list and the context later release their strings
// with std::free.
char *copy_text(const std::string &s, const char *message)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p == nullptr)
        out_of_memory(message);
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// One entry per open list. The constructor puts an unordered entry at the bottom that is never
// popped, so an item outside a list finds a valid top and gets a bullet.
struct ListEntry {
    bool ordered;
    int next_number;
};

// One entry per open dl, above a bottom entry of state 0. The state tells whether a dd indent is
// in force and has to be taken back.
struct DefinitionEntry {
    int state;  // 0 bottom, 1 after dl or dt, 2 after dd
    bool compact;
};

struct FontPair {
    XFontStruct *font, *wc;
};

// The constructor sets margins, fonts and the stack bottoms; run() then feeds header, body and
// footer through records(), which sends text to text() or preformatted() and the rest to tag().
// Content goes through make(), which stamps an element with the current state and appends it, and
// mostly through baseline(), which fits it into the open line. basic_line_end() closes that line
// and moves y_ down. text() and preformatted() flush before they return, so no pending words ever
// cross a tag that changes font, colour or margin. One object serves one run.
class Layout {
public:
    explicit Layout(HTMLLayoutContext &ctx, int width) : c_(ctx), avail_(width), ret_width_(width)
    {
        block_margin_ = left_margin_ = x_ = c_.margin_width;
        y_ = c_.margin_height;
        fg_ = c_.foreground;
        base_ = role(HTML_FONT_NORMAL);
        set_font(base_);
        fonts_.push_back(base_);
        lists_.push_back({false, 1});
        dls_.push_back({0, false});
    }

    void run()
    {
        if (c_.header != nullptr) {
            records(c_.header);
            // The body starts from the normal font whatever the header left current. The font
            // stack and margins are not reset here.
            base_ = role(HTML_FONT_NORMAL);
            set_font(base_);
            line_end(1);
        }
        records(c_.body);
        // Handing over a form left open in the body keeps the footer's widgets out of it. Since
        // close_form() is not involved, such a form keeps an end of -1.
        if (form_ != nullptr)
            finish_form();
        if (c_.footer != nullptr) {
            base_ = role(HTML_FONT_NORMAL);
            set_font(base_);
            pre_ = false;
            // A count of zero makes the following line_end(1) act even if the body already ended
            // its line, as long as some element has been made.
            lf_ = 0;
            space_ = false;
            line_end(1);
            records(c_.footer);
        }
        // Closing the last line adds its height to y_, which height() relies on.
        line_end(1);
        if (form_ != nullptr)
            finish_form();
    }

    int height() const { return y_ + c_.margin_height; }
    int width() const { return ret_width_; }
    // line_ starts at 1 and grows by one per linefeed element, so after a closing linefeed it
    // numbers a line that holds nothing yet.
    int line_count() const { return line_; }
    ElementRec *elements() const { return head_; }
    bool has_title() const { return has_title_; }
    const std::string &title() const { return title_; }
    bool is_index() const { return is_index_; }

private:
    enum class Collect { Off, Title, Select, Textarea };

    struct Option {
        std::string text, value;  // an empty value is none
        bool selected;
    };

    FontPair role(HTMLFontRole r) const { return {c_.fonts[r], c_.wc_fonts[r]}; }

    // Every lasting font change goes through here because line_height_ must follow the font; with
    // a second font present the taller of the two counts.
    void set_font(FontPair f)
    {
        cur_ = f;
        line_height_ = font_line_height(f.font);
        if (f.wc != nullptr)
            line_height_ = std::max(line_height_, f.wc->max_bounds.ascent + f.wc->max_bounds.descent);
    }
    // Without room on the stack the fonts stay as they are.
    void push(FontPair f)
    {
        try {
            // What goes on the stack is the font being left, not the new one, so pop() can return
            // to it directly.
            fonts_.push_back(cur_);
        } catch (const std::bad_alloc &) {
            std::fputs("malloc failed: No memory to expand font stack!\n", stderr);
            return;
        }
        set_font(f);
    }
    void pop()
    {
        // The bottom entry stays for good. A surplus end tag thus selects the normal font instead
        // of emptying the stack.
        if (fonts_.size() > 1) {
            set_font(fonts_.back());
            fonts_.pop_back();
        } else {
            set_font(fonts_.front());
        }
    }
    // Measured on base_, not on the current font, so bold or heading text does not alter list
    // indents. Inside pre, base_ is the plain font.
    int indent() const { return 3 * base_.font->max_bounds.width; }

    ElementRec *make(int type, int x, const std::string &text)
    {
        // calloc leaves each field not set below at zero or null, which FreeLineList() needs in
        // order to free the pointers of an element of any type.
        auto *e = static_cast<ElementRec *>(std::calloc(1, sizeof(ElementRec)));
        if (e == nullptr)
            out_of_memory("malloc failed: Cannot allocate space for element buffer\n");
        e->type = type;
        // Bullets and linefeeds take the id of the element before them. They also leave made_any_
        // alone, so they do not count as content that permits a line end.
        if (type != E_BULLET && type != E_LINEFEED) {
            ++id_;
            made_any_ = true;
        }
        e->ele_id = id_;
        e->font = cur_.font;
        e->wc_font = cur_.wc;
        e->x = x;
        e->y = y_;
        e->line_number = line_;
        e->line_break = line_break_;
        e->line_height = line_height_;
        e->fg = fg_;
        e->bg = c_.background;
        e->underline_number = underlines_;
        e->dashed_underline = dashed_;
        e->strikeout = strike_;
        e->indent_level = level_;
        e->start_pos = e->end_pos = -1;
        // The saved tag is parsed again for each element, so each owns its own href and name
        // strings and can be freed independently.
        if (has_link_) {
            e->anchorHRef = ParseMarkTag(link_.c_str(), "a", "href");
            e->anchorName = ParseMarkTag(link_.c_str(), "a", "name");
        }
        if (type == E_TEXT) {
            e->edata = copy_text(text, "malloc failed: Cannot allocate space for copy of text element data\n");
            // The length counts the terminating zero: "abc" gives 4.
            e->edata_len = static_cast<int>(text.size()) + 1;
        }
        tail_ = AddEle(&head_, tail_, e);
        return e;
    }

    // Aligns e's baseline with the line's for a font of ascent a.
    void baseline(ElementRec *e, int a)
    {
        // The line's first baseline. descent_ is nonzero here when a top-aligned image came first
        // and put its whole height there. Image height 40, then text with ascent 12 and line
        // height 15: descent_ becomes max(3, 28) = 28, and 12 + 28 still covers the 40.
        if (ascent_ == ascent_unset) {
            ascent_ = a;
            e->y_offset = 0;
            descent_ = descent_ != 0 ? std::max(line_height_ - a, descent_ - a) : line_height_ - a;
        } else if (a > ascent_) {
            // A taller element lowers the baseline, so everything already on the line moves down
            // by the difference. With ascent_ 12 and a 20, earlier elements get 8 more. The walk
            // back stops at the first element of another line.
            int diff = a - ascent_;
            for (ElementRec *p = e->prev; p != nullptr && p->line_number == e->line_number; p = p->prev)
                p->y_offset += diff;
            ascent_ = a;
            e->y_offset = 0;
        } else {
            e->y_offset = ascent_ - a;
        }
        // Below the baseline the line needs whatever the deepest element needs; line_height_ must
        // therefore belong to the element being placed, which is why widget() swaps it.
        descent_ = std::max(descent_, line_height_ - a);
    }

    // The basic line end; count_test false skips its linefeed-count rule.
    void basic_line_end(bool count_test = true)
    {
        if (count_test) {
            // Outside preformatted text a line end does nothing until some content exists, so a
            // document does not open with blank lines. Afterwards it always adds a linefeed, even
            // when the count already stands at 2.
            if (!pre_) {
                if (!made_any_)
                    return;
                lf_ = std::min(lf_ + 1, 2);
            } else {
                // In preformatted text a line end asked for by a tag is dropped when one has just
                // been made; newlines in the text go through hard_line_end() instead.
                if (lf_ == 1 || lf_ == 2)
                    return;
                lf_ = 1;
            }
        }
        // An empty line has no ascent, so it takes the height of the current font.
        if (ascent_ <= 0)
            ascent_ = line_height_;
        // Taken before make(), which moves tail_ on to the new linefeed.
        ElementRec *prev = tail_;
        ElementRec *e = make(E_LINEFEED, x_, "");
        // The returned width only grows. With 600 available, a line reaching x_ 700 and a margin
        // of 20 raise it to 720.
        ret_width_ = std::max(ret_width_, x_ + c_.margin_width);
        e->line_height = std::max(line_height_, ascent_ + descent_);
        // A linefeed stays part of a link only when the element before it has the same href.
        // Otherwise the link merely starts after this line end, and the linefeed goes back to
        // plain colours.
        if (e->anchorHRef != nullptr &&
            (prev == nullptr || prev->anchorHRef == nullptr || std::strcmp(prev->anchorHRef, e->anchorHRef) != 0)) {
            std::free(e->anchorHRef);
            std::free(e->anchorName);
            e->anchorHRef = e->anchorName = nullptr;
            e->fg = c_.foreground;
        }
        // The next line starts with no baseline, no pending space and column 0, so blanks at its
        // start vanish outside preformatted text and tabs count afresh.
        x_ = left_margin_;
        y_ += ascent_ + descent_;
        ascent_ = ascent_unset;
        descent_ = 0;
        space_ = false;
        ++line_;
        column_ = 0;
    }

    // The condition is how many line ends must stand since the last content. After text,
    // line_end(1) followed by line_end(2) takes lf_ from 0 to 1 to 2: the line ends, then one
    // blank line follows. A second paragraph tag finds lf_ at 2 and adds nothing.
    void line_end(int condition)
    {
        if (lf_ >= condition)
            return;
        if (condition == 2 && c_.percent_vertical_space > 0) {
            int saved = line_height_;
            // The blank line takes its height from line_height_, so scaling that for one call
            // scales the gap: 20 at 50 percent gives 10.
            line_height_ = line_height_ * c_.percent_vertical_space / 100;
            basic_line_end();
            line_height_ = saved;
        } else {
            basic_line_end();
        }
    }

    // A newline inside preformatted text.
    void hard_line_end()
    {
        // A tag has just ended the line, so this newline is absorbed. Setting the count to 2 lets
        // the next newline make a real line.
        if (lf_ == 1) {
            lf_ = 2;
            return;
        }
        lf_ = 2;
        // The count rule is skipped because lf_ is already 2 and would suppress the linefeed; that
        // is how consecutive newlines each yield a line.
        basic_line_end(false);
    }

    int measure(const std::string &s) const
    {
        return HTMLCharsetTextWidth(c_.charset, cur_.font, cur_.wc, s.data(), static_cast<int>(s.size()));
    }

    // The collected words become one text element.
    void flush()
    {
        if (collection_.empty())
            return;
        ElementRec *e = make(E_TEXT, collection_x_, collection_);
        // The string is measured whole instead of adding up the pieces that moved x_. It has one
        // font throughout, as fonts change only between text records.
        e->width = measure(collection_);
        baseline(e, cur_.font->max_bounds.ascent);
        // Content resets the count, so the next block tag ends the line again.
        lf_ = 0;
        collection_.clear();
    }

    void collect(const std::string &piece, int w)
    {
        // The element starts where its first piece goes; later pieces only move x_.
        if (collection_.empty())
            collection_x_ = x_;
        collection_ += piece;
        x_ += w;
        space_ = true;
    }

    void text(const char *t)
    {
        const std::string s(t);
        size_t i = 0;
        while (i < s.size()) {
            bool white = false;
            while (i < s.size() && is_blank(s[i])) {
                white = true;
                ++i;
            }
            // The record ends in blanks. One space is kept if something precedes it, as in "a "
            // before a bold word, so the words do not run together.
            if (i >= s.size()) {
                if (white && space_) {
                    int w = measure(" ");
                    if (x_ + w + block_margin_ > avail_) {
                        flush();
                        basic_line_end();
                    } else {
                        collect(" ", w);
                    }
                    // This must come after collect(), which sets the flag. Cleared, it stops the
                    // next record's leading blanks from adding a second space.
                    space_ = false;
                }
                break;
            }
            size_t j = i;
            while (j < s.size() && !is_blank(s[j])) {
                // A two-byte character closes the word, so text without blanks can wrap after each
                // one. No space is added, since the next word starts with no blank before it.
                if (breaks_after_wide(c_.charset) && j + 1 < s.size() && is_high(s[j]) && is_high(s[j + 1])) {
                    j += 2;
                    break;
                }
                ++j;
            }
            const std::string word = s.substr(i, j - i);
            std::string piece = white && space_ ? " " + word : word;
            int w = measure(piece);
            // With 600 available, a right margin of 20 and x_ at 540, a 50 wide word reaches 610
            // and wraps. A word at the left margin stays even if too wide, since a new line would
            // give it no more room.
            if (x_ + w + block_margin_ > avail_ && x_ != left_margin_ && !punctuation_only(word)) {
                flush();
                basic_line_end();
                // The leading space is dropped and the word measured again, so the new line starts
                // flush at the margin.
                piece = word;
                w = measure(piece);
            }
            collect(piece, w);
            i = j;
        }
        flush();
    }

    // Text is cut into runs of blanks and runs of other characters, which are the units for
    // wrapping. Blanks keep their number and only newlines end lines, unless wrap_preformatted is
    // set.
    void preformatted(const char *t)
    {
        const std::string s(t);
        size_t i = 0;
        while (i < s.size()) {
            char ch = s[i];
            if (ch == '\r' || ch == '\f') {
                ++i;
                continue;
            }
            if (ch == '\n') {
                flush();
                hard_line_end();
                ++i;
                continue;
            }
            const bool blanks = ch == ' ' || ch == '\t';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && s[j] != '\r' && s[j] != '\f' &&
                   (s[j] == ' ' || s[j] == '\t') == blanks)
                ++j;
            std::string seg;
            int col = column_;
            for (size_t k = i; k < j; ++k) {
                if (s[k] == '\t') {
                    // A tab yields at least one space and runs to the next multiple of 8: from
                    // column 5 it adds three, from column 8 it adds eight.
                    do {
                        seg += ' ';
                        ++col;
                    } while (col % 8 != 0);
                } else {
                    seg += s[k];
                    ++col;
                }
            }
            int w = measure(seg);
            if (c_.wrap_preformatted && x_ != left_margin_ && x_ + w + block_margin_ > avail_) {
                flush();
                basic_line_end();
                // The segment moves to a new line as already expanded, so the column is its own
                // length there.
                col = static_cast<int>(seg.size());
            }
            collect(seg, w);
            lf_ = 0;
            // Stored only now, because basic_line_end() clears column_. Keeping it in a member
            // lets tabs line up across tags within a line.
            column_ = col;
            i = j;
        }
        flush();
    }

    // An img tag: an image element whose record refers to the shared one of its SRC.
    void image(const mark_up *m)
    {
        char *src = ParseMarkTag(m->start, "img", "src");
        ImageInfo *shared = src != nullptr && c_.resolve_image != nullptr
                                ? c_.resolve_image(c_.closure, src, cur_.font) : nullptr;
        if (shared == nullptr)
            shared = NoImageData();
        const int width = shared->width, height = shared->height;
        // Wrapping needs something on the line already; an image too wide for an empty line stays
        // there, and the returned width grows instead.
        if (!pre_ && x_ + width + block_margin_ > avail_ && tail_ != nullptr && tail_->line_number == line_)
            basic_line_end();
        ElementRec *e = make(E_IMAGE, x_, "");
        // Each element has its own record because the name, the ismap flag and the form depend on
        // the tag, not on the picture. FreeLineList() frees just this record and its text.
        auto *pic = static_cast<ImageInfo *>(std::calloc(1, sizeof(ImageInfo)));
        if (pic == nullptr)
            out_of_memory("malloc failed: Cannot allocate space for image element\n");
        *pic = *shared;
        pic->shared = shared->shared;
        pic->internal = src != nullptr && std::strncmp(src, "internal-", 9) == 0;
        pic->text = ParseMarkTag(m->start, "img", "name");
        // Only the presence of the attribute matters, so its value is freed at once.
        char *ismap = ParseMarkTag(m->start, "img", "ismap");
        pic->ismap = ismap != nullptr;
        std::free(ismap);
        pic->fptr = nullptr;
        // A map image in a form and outside a link gets a placeholder href, which marks it as
        // active like an anchor. The string is a heap copy because it is freed with the element.
        if (pic->ismap && form_ != nullptr && e->anchorHRef == nullptr) {
            pic->fptr = form_;
            e->anchorHRef = copy_text("ISMAP Form", "malloc failed: Cannot allocate space for image element\n");
            e->fg = c_.anchor_fg;
        }
        e->pic_data = pic;
        // Ownership of src passes to the element, so it is not freed here.
        e->edata = src != nullptr
                       ? src
                       : copy_text("", "malloc failed: Cannot allocate space for copy of image element data\n");
        e->edata_len = static_cast<int>(std::strlen(e->edata)) + 1;
        char *align = ParseMarkTag(m->start, "img", "align");
        // The whole height counts as ascent, which sets the image's bottom edge on the baseline.
        if (align != nullptr && caseless_equal(align, "BOTTOM")) {
            e->alignment = IMAGE_ALIGN_BOTTOM;
            baseline(e, height);
        } else if (align != nullptr && caseless_equal(align, "MIDDLE")) {
            e->alignment = IMAGE_ALIGN_MIDDLE;
            // Half goes above the baseline and the rest below: a height of 41 splits into 20 and
            // 21, so the odd pixel is not lost.
            baseline(e, height / 2);
            descent_ = std::max(descent_, height - height / 2);
        } else {
            // The default puts the image at the top of the line and lets it hang below the
            // baseline. On a fresh line the ascent stays unset, so the first text after it still
            // chooses the baseline.
            e->alignment = IMAGE_ALIGN_TOP;
            const int a = ascent_ == ascent_unset ? 0 : ascent_;
            e->y_offset = 0;
            descent_ = std::max(descent_, height - a);
            if (a == 0)
                ascent_ = ascent_unset;
        }
        std::free(align);
        x_ += width;
        lf_ = 0;
        space_ = true;
    }

    // ---- forms ----

    static std::string attributes(const char *tag)
    {
        const char *p = tag;
        // The result starts at the blank after the tag name: "select name=x" gives " name=x",
        // ready to append to another tag name. A tag without attributes gives an empty string.
        while (*p != '\0' && !is_blank(*p))
            ++p;
        return p;
    }

    void form(const mark_up *m)
    {
        line_end(1);
        if (!m->is_end) {
            // Forms do not nest: an opening tag inside an open form ends the line and is otherwise
            // ignored.
            if (form_ != nullptr)
                return;
            line_end(2);
            open_form(m->start, "form");
        } else if (form_ != nullptr) {
            close_form();
        }
    }

    void open_form(const char *tag, const char *name)
    {
        form_ = static_cast<FormInfo *>(std::calloc(1, sizeof(FormInfo)));
        if (form_ == nullptr)
            out_of_memory("malloc failed: Cannot allocate space for form\n");
        form_->action = ParseMarkTag(tag, name, "action");
        form_->method = ParseMarkTag(tag, name, "method");
        form_->enctype = ParseMarkTag(tag, name, "enctype");
        form_->enc_entity = ParseMarkTag(tag, name, "encentity");
        // Widgets are numbered after an increment, so a form owns the numbers start + 1 up to end.
        // With three widgets before it and two inside, start is 3, end is 5, and widgets 4 and 5
        // belong to it.
        form_->start = widget_count_;
        form_->end = -1;
    }

    void close_form()
    {
        // The end must be set before finish_form(), which gives the record away and clears form_.
        form_->end = widget_count_;
        line_end(2);
        finish_form();
    }

    // isindex outside a form: a search form of its own between two rules.
    void index(const mark_up *m)
    {
        // Noted even inside a form, where no search form of its own is built.
        is_index_ = true;
        if (form_ != nullptr)
            return;
        line_end(1);
        line_end(2);
        open_form(m->start != nullptr ? m->start : "isindex", "isindex");
        line_end(1);
        rule();
        line_end(1);
        text("This is a searchable index.  Enter search keywords: ");
        widget("input SIZE=25 NAME=\"isindex\"");
        line_end(1);
        rule();
        line_end(1);
        line_end(1);
        close_form();
    }

    void finish_form()
    {
        if (c_.add_form != nullptr) {
            // With a callback the form record passes to it and is not freed here; without one the
            // record and its four strings are released.
            c_.add_form(c_.closure, form_);
        } else {
            for (char *f : {form_->action, form_->method, form_->enctype, form_->enc_entity})
                std::free(f);
            std::free(form_);
        }
        form_ = nullptr;
    }

    // A form widget element for an input tag text.
    void widget(const std::string &tag)
    {
        if (c_.make_widget == nullptr)
            return;
        // The number is drawn once, so asking for the same widget again after a wrap, now with its
        // new position, does not use up another one.
        const int number = ++widget_count_;
        WidgetInfo *wi = c_.make_widget(c_.closure, tag.c_str(), x_, y_, number, form_);
        if (wi == nullptr)
            return;
        if (!pre_ && x_ + wi->width + block_margin_ > avail_ && tail_ != nullptr && tail_->line_number == line_) {
            basic_line_end();
            wi = c_.make_widget(c_.closure, tag.c_str(), x_, y_, number, form_);
        }
        ElementRec *e = make(E_WIDGET, x_, "");
        e->widget_data = wi;
        const int a = c_.widget_ascent != nullptr ? c_.widget_ascent(c_.closure, wi) : wi->height;
        // baseline() derives the descent from line_height_, so the widget's height stands in for
        // the font's during the call: height 30 with ascent 20 leaves 10 below the baseline.
        const int saved = line_height_;
        line_height_ = wi->height;
        baseline(e, a);
        line_height_ = saved;
        e->line_height = std::max(e->line_height, wi->height);
        x_ += wi->width;
        lf_ = 0;
        space_ = true;
    }

    void input(const mark_up *m)
    {
        if (form_ == nullptr || m->is_end)
            return;
        char *type = ParseMarkTag(m->start, "input", "type");
        if (type != nullptr && caseless_equal(type, "image")) {
            // An image input is laid out as a plain img tag with ISMAP added, which makes image()
            // tie it to the open form.
            std::string tag = "img" + attributes(m->start) + " ISMAP";
            mark_up img{};
            img.type = M_IMAGE;
            img.start = tag.data();
            image(&img);
        } else if (type != nullptr && caseless_equal(type, "hidden")) {
            // A hidden input is created and counted in the form's range, but it gets no element
            // and moves nothing on the line.
            if (c_.make_widget != nullptr)
                c_.make_widget(c_.closure, m->start, x_, y_, ++widget_count_, form_);
        } else {
            widget(m->start);
        }
        std::free(type);
    }

    void finish_option()
    {
        // The flag makes this run once per option, whether the next option or the end of the
        // select triggers it.
        if (options_.empty() || !in_option_)
            return;
        in_option_ = false;
        Option &o = options_.back();
        std::vector<char> text(o.text.begin(), o.text.end());
        text.push_back('\0');
        clean_white_space(text.data());
        o.text = text.data();
    }

    // select, option and textarea while collecting.
    void collected(const mark_up *m)
    {
        if (collecting_ == Collect::Select) {
            // Text before the first option is dropped, as there is no option to add it to.
            if (m->type == M_NONE && in_option_) {
                options_.back().text += m->text;
            } else if (m->type == M_OPTION && !m->is_end) {
                finish_option();
                char *value = ParseMarkTag(m->start, "option", "value");
                char *selected = ParseMarkTag(m->start, "option", "selected");
                options_.push_back({"", value != nullptr ? value : "", selected != nullptr});
                std::free(value);
                std::free(selected);
                in_option_ = true;
            } else if (m->type == M_SELECT && m->is_end) {
                finish_option();
                // These hold pointers into the strings of options_, so that vector must stay
                // unchanged until the lists are composed. An option without a value still adds an
                // empty entry, which keeps the values in step with the texts.
                std::vector<char *> texts, values, chosen;
                for (Option &o : options_) {
                    texts.push_back(o.text.data());
                    values.push_back(o.value.data());
                    if (o.selected)
                        chosen.push_back(o.text.data());
                }
                auto list = [](std::vector<char *> &v) {
                    char *c = ComposeCommaList(v.data(), static_cast<int>(v.size()));
                    std::string s = c;
                    std::free(c);
                    return s;
                };
                // The whole select becomes one input tag, so widget() handles it like any other
                // control; the select's own attributes follow at the end.
                const std::string tag = "input type=select options=\"" + list(texts) + "\" returns=\"" +
                                        list(values) + "\" value=\"" + list(chosen) + "\"" + select_attributes_;
                options_.clear();
                collecting_ = Collect::Off;
                widget(tag);
            }
        } else {
            if (m->type == M_NONE) {
                // The text is going into the quoted value that tag() opened; the end tag below
                // supplies the closing quote.
                char *escaped = HTMLEscapeTextarea(m->text);
                textarea_ += escaped;
                std::free(escaped);
            } else if (m->type == M_TEXTAREA && m->is_end) {
                collecting_ = Collect::Off;
                widget(textarea_ + "\"");
            }
        }
    }

    void rule()
    {
        // A rule spans the page between the margins and ignores list indents. With 600 available
        // and a margin of 20 it is 560 wide and leaves x_ at 580. Callers end the line before and
        // after it.
        x_ = c_.margin_width;
        make(E_HRULE, c_.margin_width, "");
        x_ += avail_ - 2 * c_.margin_width;
        space_ = true;
        lf_ = 0;
    }

    void list_item()
    {
        line_end(1);
        ListEntry &top = lists_.back();
        if (top.ordered) {
            char number[32];
            std::snprintf(number, sizeof number, "%d.", top.next_number++);
            int w = measure(number);
            const XCharStruct &mb = base_.font->max_bounds;
            std::string label = std::string(number) + " ";
            // The number hangs left of the text: its last character ends about half a character
            // width before x_, so "9." and "10." align on the right. x_ itself does not move, and
            // the item's text starts at the margin.
            ElementRec *e = make(E_TEXT, x_ - (mb.lbearing + mb.rbearing) / 2 - w, label);
            e->width = measure(label);
            baseline(e, cur_.font->max_bounds.ascent);
            column_ += static_cast<int>(label.size());
        } else {
            // cur_ is swapped directly, not through set_font(), so make() stamps the base font on
            // the bullet while line_height_ keeps the value for the text to come.
            FontPair saved = cur_;
            cur_ = base_;
            ElementRec *e = make(E_BULLET, x_, "");
            e->line_height = font_line_height(base_.font);
            cur_ = saved;
        }
        space_ = false;
    }

    void list(const mark_up *m)
    {
        line_end(1);
        const int in = indent();
        // Only the outermost list is set off by blank lines. With block margin 20 and indent 30,
        // nested lists sit at 50 and 80; closing the inner gives 50, no gap, and closing the outer
        // gives 20, so a gap follows.
        if (left_margin_ > block_margin_) {
            if (m->is_end && left_margin_ - in <= block_margin_)
                line_end(2);
        } else {
            line_end(2);
        }
        if (m->is_end) {
            // Margin, level and stack all stop at their lowest value, so a surplus end tag cannot
            // push text left of the block margin.
            left_margin_ = std::max(left_margin_ - in, block_margin_);
            level_ = std::max(level_ - 1, 0);
            if (lists_.size() > 1)
                lists_.pop_back();
        } else {
            lists_.push_back({m->type == M_NUM_LIST, 1});
            left_margin_ += in;
            ++level_;
        }
        // The line ends above put x_ at the old margin, so it has to be set again.
        x_ = left_margin_;
    }

    void shrink_margin(int j) { left_margin_ = std::max(left_margin_ - j, block_margin_); }

    void definition(const mark_up *m)
    {
        const int j = indent();
        // This refers into dls_, so it must not be used after the push or pop below; that is why
        // the end of a dl reads back() again.
        DefinitionEntry &top = dls_.back();
        switch (m->type) {
        case M_DESC_LIST:
            line_end(1);
            line_end(2);
            if (!m->is_end) {
                char *compact = ParseMarkTag(m->start, "dl", "compact");
                // A dl directly after a dt or dl gets its own indent; after a dd the margin is
                // already moved. The same test on the outer entry takes the indent back at the end
                // tag.
                if (top.state == 1)
                    left_margin_ += j;
                dls_.push_back({1, compact != nullptr});
                std::free(compact);
            } else {
                if (top.state == 2)
                    shrink_margin(j);
                if (dls_.size() > 1)
                    dls_.pop_back();
                if (dls_.back().state == 1)
                    shrink_margin(j);
            }
            break;
        case M_DESC_TITLE:
            if (m->is_end)
                return;
            line_end(1);
            if (top.state == 2)
                shrink_margin(j);
            top.state = 1;
            break;
        default:  // dd
            if (m->is_end)
                return;
            // In a compact list the description shares the title's line if the title ends soon
            // enough. With margin 20 and character width 10, a title ending at 35 is below 40, and
            // the text starts at 50.
            if (top.compact && top.state == 1 && x_ < left_margin_ + 2 * base_.font->max_bounds.width)
                space_ = false;
            else
                line_end(1);
            // Only the first dd after a title indents; further ones in a row find state 2 and keep
            // the margin.
            if (top.state == 1)
                left_margin_ += j;
            top.state = 2;
            break;
        }
        x_ = left_margin_;
    }

    void anchor(const mark_up *m)
    {
        if (m->is_end) {
            fg_ = c_.foreground;
            underlines_ = 0;
            dashed_ = 0;
            has_link_ = false;
            return;
        }
        char *href = ParseMarkTag(m->start, "a", "href");
        // An anchor with only a name keeps the current colour and underlining, yet its tag is
        // still saved so that its elements carry the name.
        if (href != nullptr) {
            bool visited = c_.visited != nullptr && c_.visited(c_.closure, href) != 0;
            fg_ = visited ? c_.visited_anchor_fg : c_.anchor_fg;
            underlines_ = visited ? c_.visited_anchor_underlines : c_.anchor_underlines;
            dashed_ = static_cast<char>(visited ? c_.dashed_visited_anchor_lines : c_.dashed_anchor_lines);
            std::free(href);
        }
        link_ = m->start;
        has_link_ = true;
    }

    void end_preformatted()
    {
        pre_ = false;
        // In preformatted text a newline leaves the count at 2 although it ended just one line.
        // Read as 1, it makes the line_end(1) below do nothing, while text without a final newline
        // gives 0 and gets its line ended.
        lf_ = lf_ == 2 ? 1 : 0;
        line_end(1);
    }

    // b, strong and i, em, var, cite pick the variant of the current family.
    FontPair styled(HTMLFontRole fixed_v, HTMLFontRole plain_v, HTMLFontRole normal_v,
                    HTMLFontRole fixed_other, HTMLFontRole plain_other) const
    {
        // The family is recognised by comparing font pointers. Styles do not add up: italic inside
        // bold fixed text gives fixed italic, and pop() brings the bold back.
        if (cur_.font == c_.fonts[HTML_FONT_FIXED] || cur_.font == c_.fonts[fixed_other])
            return role(fixed_v);
        if (cur_.font == c_.fonts[HTML_FONT_PLAIN] || cur_.font == c_.fonts[plain_other])
            return role(plain_v);
        return role(normal_v);
    }

    void tag(const mark_up *m)
    {
        const bool end = m->is_end != 0;
        switch (m->type) {
        case M_TITLE:
            if (!end) {
                collecting_ = Collect::Title;
                title_.clear();
                has_title_ = true;
            }
            break;
        case M_HEADER_1: case M_HEADER_2: case M_HEADER_3:
        case M_HEADER_4: case M_HEADER_5: case M_HEADER_6:
            line_end(1);
            if (end) {
                // The heading's line was ended in its own font; restoring the outer font first
                // gives the blank line after it the normal height.
                pop();
                line_end(2);
            } else {
                line_end(2);
                // The arithmetic relies on both the header tags and the header font roles being
                // numbered consecutively in the same order.
                push(role(static_cast<HTMLFontRole>(HTML_FONT_HEADER1 + m->type - M_HEADER_1)));
            }
            break;
        case M_ANCHOR:
            anchor(m);
            break;
        case M_PARAGRAPH:
            line_end(1);
            line_end(2);
            break;
        case M_ADDRESS:
            line_end(1);
            if (end)
                pop();
            else
                push(role(HTML_FONT_ADDRESS));
            break;
        case M_PLAIN_TEXT: case M_PLAIN_FILE: case M_LISTING_TEXT:
            if (end && m->type != M_PLAIN_FILE) {
                end_preformatted();
                pop();
                line_end(2);
            } else {
                line_end(1);
                line_end(2);
                pre_ = true;
                lf_ = 0;
                push(role(m->type == M_LISTING_TEXT ? HTML_FONT_LISTING : HTML_FONT_PLAIN));
            }
            break;
        case M_PREFORMAT:
            if (end) {
                end_preformatted();
                base_ = role(HTML_FONT_NORMAL);
                pop();
                line_end(2);
            } else {
                line_end(1);
                line_end(2);
                pre_ = true;
                // With the count at 2, a block tag right after pre adds no line of its own, while
                // a newline in the text still does.
                lf_ = 2;
                base_ = role(HTML_FONT_PLAIN);
                push(role(HTML_FONT_PLAIN));
            }
            break;
        case M_UNUM_LIST: case M_NUM_LIST: case M_MENU: case M_DIRECTORY:
            list(m);
            break;
        case M_LIST_ITEM:
            if (!end)
                list_item();
            break;
        case M_DESC_LIST: case M_DESC_TITLE: case M_DESC_TEXT:
            definition(m);
            break;
        case M_BLOCKQUOTE:
            line_end(1);
            if (end) {
                block_margin_ = c_.margin_width;
                // The left margin goes back only if no deeper indent is in force. With a margin of
                // 20, a left margin of 40 returns to 20, while one of 110 inside lists stays.
                if (left_margin_ <= 2 * c_.margin_width)
                    left_margin_ = c_.margin_width;
                line_end(2);
                // line_end(2) may have done nothing, which would leave x_ at the quote's margin.
                x_ = std::min(x_, left_margin_);
            } else {
                block_margin_ = 2 * c_.margin_width;
                left_margin_ = std::max(left_margin_, 2 * c_.margin_width);
                line_end(2);
                x_ = std::max(x_, left_margin_);
            }
            break;
        case M_FIXED: case M_CODE: case M_SAMPLE: case M_KEYBOARD:
            if (end)
                pop();
            else
                push(role(HTML_FONT_FIXED));
            break;
        case M_BOLD: case M_STRONG:
            if (end)
                pop();
            else
                push(styled(HTML_FONT_FIXED_BOLD, HTML_FONT_PLAIN_BOLD, HTML_FONT_BOLD,
                            HTML_FONT_FIXED_ITALIC, HTML_FONT_PLAIN_ITALIC));
            break;
        case M_ITALIC: case M_EMPHASIZED: case M_VARIABLE: case M_CITATION:
            if (end)
                pop();
            else
                push(styled(HTML_FONT_FIXED_ITALIC, HTML_FONT_PLAIN_ITALIC, HTML_FONT_ITALIC,
                            HTML_FONT_FIXED_BOLD, HTML_FONT_PLAIN_BOLD));
            break;
        case M_STRIKEOUT:
            strike_ = !end;
            break;
        case M_HRULE:
            line_end(1);
            rule();
            line_end(1);
            ++line_break_;
            break;
        case M_LINEBREAK:
            // Called directly, without line_end()'s test, so outside preformatted text each of
            // several breaks in a row adds a line.
            basic_line_end();
            ++line_break_;
            break;
        case M_INDEX:
            index(m);
            break;
        case M_IMAGE:
            if (!end)
                image(m);
            break;
        case M_FORM:
            form(m);
            break;
        case M_INPUT:
            input(m);
            break;
        case M_SELECT:
            // Outside a form nothing is collected, so the text of the options is laid out like any
            // other text.
            if (!end && form_ != nullptr) {
                collecting_ = Collect::Select;
                select_attributes_ = attributes(m->start);
                options_.clear();
                in_option_ = false;
            }
            break;
        case M_TEXTAREA:
            if (!end && form_ != nullptr) {
                collecting_ = Collect::Textarea;
                // The value is left open on purpose; collected() appends the text and closes the
                // quote at the end tag.
                textarea_ = "input" + attributes(m->start) + " type=textarea value=\"";
            }
            break;
        default:  // base, unknown tags, and what the form and image layers add
            break;
        }
    }

    void records(const mark_up *list)
    {
        for (const mark_up *m = list; m != nullptr; m = m->next) {
            if (collecting_ == Collect::Select || collecting_ == Collect::Textarea) {
                // While a select or textarea is open, other tags are dropped, so markup inside it
                // cannot disturb the layout. Ordinary layout resumes only at the matching end tag.
                if (m->type == M_NONE || m->type == M_TITLE || m->type == M_SELECT || m->type == M_OPTION ||
                    m->type == M_TEXTAREA)
                    collected(m);
                continue;
            }
            if (collecting_ == Collect::Title) {
                if (m->type == M_NONE)
                    title_ += m->text;
                else if (m->type == M_TITLE && m->is_end)
                    collecting_ = Collect::Off;
                continue;
            }
            if (m->type == M_NONE)
                pre_ ? preformatted(m->text) : text(m->text);
            else
                tag(m);
        }
    }

    HTMLLayoutContext &c_;
    const int avail_;
    int ret_width_;
    // block_margin_ is the floor for left_margin_ and also serves as the right margin in the wrap
    // tests.
    int block_margin_, left_margin_, x_, y_;
    unsigned long fg_;
    int underlines_ = 0;
    char dashed_ = 0, strike_ = 0;
    bool has_link_ = false;
    std::string link_;
    int id_ = 0, line_ = 1, line_break_ = 1;
    int ascent_ = ascent_unset, descent_ = 0, line_height_ = 0, column_ = 0;
    // Line ends since the last content, capped at 2; content sets it to 0. Preformatted text uses
    // the same values with a slightly different meaning, converted in end_preformatted().
    int lf_ = 0;
    // space_ tells whether a blank met now counts, which is false at the start of a line and after
    // a blank already kept.
    bool space_ = false, pre_ = false, made_any_ = false;
    Collect collecting_ = Collect::Off;
    FormInfo *form_ = nullptr;
    int widget_count_ = 0;
    std::vector<Option> options_;
    bool in_option_ = false;
    std::string select_attributes_, textarea_;
    std::vector<ListEntry> lists_;
    std::vector<DefinitionEntry> dls_;
    int level_ = 0;
    std::string title_;
    bool has_title_ = false, is_index_ = false;
    FontPair cur_{}, base_{};
    std::vector<FontPair> fonts_;
    std::string collection_;
    int collection_x_ = 0;
    ElementRec *head_ = nullptr, *tail_ = nullptr;
};

}  // namespace

extern "C" {

ElementRec *AddEle(ElementRec **head, ElementRec *last, ElementRec *element)
{
    element->prev = last;
    element->next = nullptr;
    if (last == nullptr)
        *head = element;
    else
        last->next = element;
    // The returned element is the new tail, which the caller passes as last next time; that keeps
    // appending free of a walk through the list.
    return element;
}

void FreeLineList(ElementRec *list)
{
    while (list != nullptr) {
        // Read before the element is freed. Fonts, widgets and the shared image data are not owned
        // by the list and stay untouched.
        ElementRec *next = list->next;
        std::free(list->anchorName);
        std::free(list->anchorHRef);
        std::free(list->edata);
        if (list->pic_data != nullptr)
            std::free(list->pic_data->text);
        std::free(list->pic_data);
        std::free(list);
        list = next;
    }
}

ElementRec **MakeLineList(ElementRec *elist, int line_count)
{
    // At least one slot is requested because calloc may return null for a size of zero, which
    // would look like running out of memory.
    auto **lines = static_cast<ElementRec **>(std::calloc(static_cast<size_t>(std::max(line_count, 1)), sizeof(ElementRec *)));
    if (lines == nullptr)
        out_of_memory("malloc failed: cannot allocate space for line list\n");
    for (ElementRec *e = elist; e != nullptr; e = e->next) {
        int i = e->line_number - 1;
        // The first element of each line wins. A line without elements keeps a null slot, so users
        // of the table must test for it.
        if (i >= 0 && i < line_count && lines[i] == nullptr)
            lines[i] = e;
    }
    return lines;
}

void HTMLLayoutFree(HTMLLayoutContext *ctx)
{
    FreeLineList(ctx->elements);
    std::free(ctx->lines);
    std::free(ctx->title);
    // Cleared pointers make a second call harmless. The fields must be null or valid before the
    // first call, since FormatAll() starts with this function.
    ctx->elements = nullptr;
    ctx->lines = nullptr;
    ctx->title = nullptr;
    ctx->line_count = 0;
}

// On entry *width is the width to fill; on return it is the width needed, never less than that.
// The result is the height with both margins.
int FormatAll(HTMLLayoutContext *ctx, int *width)
{
    HTMLLayoutFree(ctx);
    Layout layout(*ctx, *width);
    layout.run();
    // Layout does not free its elements, so the context owns them from here; the line table only
    // points into the same list.
    ctx->elements = layout.elements();
    ctx->line_count = layout.line_count();
    ctx->lines = MakeLineList(ctx->elements, ctx->line_count);
    // A document without a title tag leaves the title null, while an empty title gives an empty
    // string.
    if (layout.has_title())
        ctx->title = copy_text(layout.title(), "malloc failed: Cannot allocate space for copy of text element data\n");
    ctx->is_index = layout.is_index();
    *width = layout.width();
    return layout.height();
}

// Advances the column over one line of text and returns where it stopped, at a newline or the end.
// Passing that position back in skips the newline and resets the column, so a caller's loop always
// moves on.
const char *MaxTextWidth(const char *text, int *column)
{
    const char *p = text;
    if (*p == '\n') {
        *column = 0;
        ++p;
    }
    // A tab goes to the next multiple of 8: column 5 becomes 8, and column 8 becomes 16.
    for (; *p != '\0' && *p != '\n'; ++p)
        *column = *p == '\t' ? (*column / 8 + 1) * 8 : *column + 1;
    return p;
}

// Finds the pixel width that unwrapped text needs before any layout is done. It is 0 without such
// text, and page margins are not included.
int DocumentWidth(HTMLLayoutContext *ctx, struct mark_up *list)
{
    int plain_depth = 0, listing_depth = 0;
    int plain_col = 0, listing_col = 0, widest_plain = 0, widest_listing = 0;
    for (const mark_up *m = list; m != nullptr; m = m->next) {
        // Preformatted text that may wrap adapts to the window, so it sets no minimum width.
        const bool plain_kind = m->type == M_PLAIN_TEXT || m->type == M_PLAIN_FILE ||
                                (m->type == M_PREFORMAT && !ctx->wrap_preformatted);
        if (plain_kind || m->type == M_LISTING_TEXT) {
            int &depth = plain_kind ? plain_depth : listing_depth;
            depth = m->is_end ? std::max(depth - 1, 0) : depth + 1;
            plain_col = listing_col = 0;
            continue;
        }
        if (m->type != M_NONE || (plain_depth == 0 && listing_depth == 0))
            continue;
        // The column carries over from one text record to the next, so a line interrupted by an
        // inline tag is still counted whole. Plain text takes precedence when both kinds are open.
        int &col = plain_depth > 0 ? plain_col : listing_col;
        int &widest = plain_depth > 0 ? widest_plain : widest_listing;
        for (const char *p = m->text; *p != '\0';) {
            p = MaxTextWidth(p, &col);
            widest = std::max(widest, col);
        }
    }
    // Columns are turned into pixels with the widest character: 80 columns at 7 pixels give 560.
    return std::max(widest_plain * ctx->fonts[HTML_FONT_PLAIN]->max_bounds.width,
                    widest_listing * ctx->fonts[HTML_FONT_LISTING]->max_bounds.width);
}

}  // extern "C"
