// Markup parser: splits a document into text runs and tags, expands entities, reads tag
// attributes.
#include "HTMLparse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Turns a document string into a linked list of mark_up records, text runs and tags in document
// order. HTMLParse drives the work: it finds where a text run ends, stores the run through
// text_record and the tag after it through tag_record, and lets that tag decide how the next run
// is read. ParseMarkTag works later, on the start string of a stored tag. Records and strings come
// from the C allocator, so FreeObjList and callers release them with free. When memory runs out, a
// piece is dropped or parsing stops, and HTMLParse still returns the list built so far.
struct TagName {
    const char *name;
    int code;
};

// Tried in this order.
const TagName tag_names[] = {
    {"a", M_ANCHOR}, {"title", M_TITLE}, {"tt", M_FIXED}, {"b", M_BOLD}, {"i", M_ITALIC},
    {"em", M_EMPHASIZED}, {"strong", M_STRONG}, {"code", M_CODE}, {"samp", M_SAMPLE},
    {"kbd", M_KEYBOARD}, {"var", M_VARIABLE}, {"cite", M_CITATION}, {"strike", M_STRIKEOUT},
    {"h1", M_HEADER_1}, {"h2", M_HEADER_2}, {"h3", M_HEADER_3}, {"h4", M_HEADER_4},
    {"h5", M_HEADER_5}, {"h6", M_HEADER_6}, {"address", M_ADDRESS}, {"xmp", M_PLAIN_TEXT},
    {"listing", M_LISTING_TEXT}, {"plaintext", M_PLAIN_FILE}, {"p", M_PARAGRAPH},
    {"ul", M_UNUM_LIST}, {"ol", M_NUM_LIST}, {"menu", M_MENU}, {"dir", M_DIRECTORY},
    {"li", M_LIST_ITEM}, {"dl", M_DESC_LIST}, {"dt", M_DESC_TITLE}, {"dd", M_DESC_TEXT},
    {"pre", M_PREFORMAT}, {"blockquote", M_BLOCKQUOTE}, {"isindex", M_INDEX},
    {"hr", M_HRULE}, {"base", M_BASE}, {"br", M_LINEBREAK}, {"img", M_IMAGE},
    {"select", M_SELECT}, {"option", M_OPTION}, {"input", M_INPUT}, {"textarea", M_TEXTAREA},
    {"form", M_FORM},
};

// ch is the character that replaces the entity. 0 cannot be used as a value here, because
// expand_entities reads 0 as "no match".
struct Entity {
    const char *name;
    unsigned char ch;
};

// Searched in order; the first name that prefixes the entity text wins.
const Entity entities[] = {
    {"lt", 60}, {"LT", 60}, {"gt", 62}, {"GT", 62}, {"amp", 38}, {"AMP", 38},
    {"quot", 34}, {"QUOT", 34},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196},
    {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201},
    {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},
    {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211},
    {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"?", 215}, {"Oslash", 216},
    {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221},
    {"THORN", 222}, {"szlig", 223},
    {"agrave", 224}, {"aacute", 225}, {"acirc", 226}, {"atilde", 227}, {"auml", 228},
    {"aring", 229}, {"aelig", 230}, {"ccedil", 231}, {"egrave", 232}, {"eacute", 233},
    {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238},
    {"iuml", 239}, {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243},
    {"ocirc", 244}, {"otilde", 245}, {"ouml", 246}, {"?", 247}, {"oslash", 248},
    {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251}, {"uuml", 252}, {"yacute", 253},
    {"thorn", 254}, {"yuml", 255},
};

// The cast matters: a plain char may be negative for bytes above 127, and the ctype functions are
// undefined for such values.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// Folds through map_table instead of tolower, so the result does not depend on the locale.
char fold(char c) { return static_cast<char>(map_table[static_cast<unsigned char>(c)]); }

// Uses malloc because the copies are released with free, by FreeObjList or by the caller of
// ParseMarkTag. Failure becomes bad_alloc, so callers handle it together with the failures of
// std::string.
char *dup_string(const std::string &s) {
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Expands the entities of s in place.
void expand_entities(std::string &s) {
    size_t i = 0;
    while ((i = s.find('&', i)) != std::string::npos) {
        // An "&" counts as an entity only before a letter or "#". In "a & b" it stays as ordinary
        // text.
        if (i + 1 >= s.size() || !(is_alpha(s[i + 1]) || s[i + 1] == '#')) {
            ++i;
            continue;
        }
        size_t stop = i + 1;
        while (stop < s.size() && s[stop] != ';' && !is_space(s[stop]))
            ++stop;
        std::string body;
        try {
            body = s.substr(i + 1, stop - i - 1);
        } catch (const std::bad_alloc &) {
            std::fputs("malloc failed: Cannot malloc space for & text\n", stderr);
            return;  // the rest stays as it is
        }
        unsigned char ch = 0;
        size_t matched = 0;
        // Numeric form: for "&#65;" body is "#65", strtol stops after two digits, matched is 3 and
        // ch is 65. Without digits the value is 0, which leaves the text unchanged.
        if (body[0] == '#') {
            const char *digits = body.c_str() + 1;
            char *after = nullptr;
            long value = std::strtol(digits, &after, 10);
            ch = static_cast<unsigned char>(value & 0xff);
            matched = 1 + static_cast<size_t>(after - digits);
        } else {
            for (const Entity &e : entities) {
                size_t n = std::strlen(e.name);
                // Compares just the first n characters of body, so an entity is also recognised
                // when more letters follow its name.
                if (body.compare(0, n, e.name) == 0) {
                    ch = e.ch;
                    matched = n;
                    break;
                }
            }
        }
        // Nothing matched: the "&" stays, and the search goes on behind it, otherwise find would
        // return the same position forever.
        if (ch == 0) {
            ++i;
            continue;
        }
        size_t erase_to;  // one past the last character removed after the "&"
        if (stop < s.size() && s[stop] == ';')
            erase_to = stop + 1;
        else if (stop < s.size())
            erase_to = stop;
        else
            erase_to = i + 1 + matched;
        // The character overwrites the "&" and the rest of the entity is erased. For "&lt;b" with
        // i = 0, stop is 3 and erase_to is 4, so three characters go and "<b" remains. Stepping
        // past the new character keeps it from being expanded again: "&amp;lt;" becomes "&lt;",
        // not "<".
        s[i] = static_cast<char>(ch);
        s.erase(i + 1, erase_to - i - 1);
        ++i;
    }
}

// The name runs to the first white space, so attributes play no part. It must equal a table name
// as a whole, ignoring case: "PRE" gives M_PREFORMAT and is not taken for "p".
int tag_code(const std::string &text) {
    size_t n = 0;
    while (n < text.size() && !is_space(text[n]))
        ++n;
    const std::string name = text.substr(0, n);
    for (const TagName &t : tag_names)
        if (caseless_equal(name.c_str(), t.name))
            return t.code;
    return M_UNKNOWN;
}

// calloc makes the record a text run (type 0) with null strings and a null next, so FreeObjList
// can take it at any stage of being filled. Returns null on failure, which each caller checks.
struct mark_up *new_record() { return static_cast<struct mark_up *>(std::calloc(1, sizeof(struct mark_up))); }

// The record of a text run, entities expanded unless PLAIN; null when the text cannot be
// copied (the run is dropped). Throws when the record itself cannot be had: parsing stops.
struct mark_up *text_record(const char *run_start, size_t length, bool plain) {
    char *copy;
    // Failure here costs just this run, so it is caught on the spot. The record is allocated after
    // the try block so that its failure can travel up to HTMLParse.
    try {
        std::string run(run_start, length);
        if (!plain)
            expand_entities(run);
        copy = dup_string(run);
    } catch (const std::bad_alloc &) {
        std::fputs("malloc failed: Cannot malloc space for text\n", stderr);
        return nullptr;
    }
    struct mark_up *m = new_record();
    if (m == nullptr) {
        // The copy has no owner yet, so it must be freed before the throw.
        std::free(copy);
        throw std::bad_alloc();
    }
    m->text = copy;
    return m;
}

// The record of the tag between "<" at FROM and ">" at CLOSE; null when it cannot be made
// (the tag is dropped).
struct mark_up *tag_record(const char *from, const char *close) {
    struct mark_up *m = new_record();
    if (m == nullptr) {
        std::fputs("malloc failed: Cannot malloc space for mark_up struct\n", stderr);
        return nullptr;
    }
    try {
        // Takes what lies between the brackets: "<a href=x>" gives "a href=x", and "</a>" gives
        // "/a".
        std::string tag(from + 1, close);
        expand_entities(tag);
        // End tags keep their text in end without the slash, start tags keep theirs in start; the
        // other pointer stays null.
        if (!tag.empty() && tag[0] == '/') {
            m->is_end = 1;
            m->end = dup_string(tag.substr(1));
            m->type = tag_code(tag.substr(1));
        } else {
            m->start = dup_string(tag);
            m->type = tag_code(tag);
        }
    } catch (const std::bad_alloc &) {
        std::fputs("malloc failed: Cannot malloc space for mark\n", stderr);
        // m is not linked to a list yet, so this frees the one record and whichever string it
        // already holds.
        FreeObjList(m);
        return nullptr;
    }
    return m;
}

// Where a text run that starts at pos ends: before the next "<" that opens a tag.
size_t tag_start(const char *text, size_t pos) {
    for (const char *p = text + pos; (p = std::strchr(p, '<')) != nullptr; ++p) {
        char c = p[1];
        // A "<" opens a tag before a letter, "!" or a slash with a letter, so "a < b" and "<3"
        // stay text. p[2] is read only after p[1] proved to be a slash, which keeps the reads
        // within the terminator.
        if (is_alpha(c) || c == '!' || (c == '/' && is_alpha(p[2])))
            return static_cast<size_t>(p - text);
    }
    return std::strlen(text);
}

// Inside xmp or listing: before the next end tag of either.
size_t literal_end(const char *text, size_t pos) {
    // Other markup is passed over as text: in "<xmp><b>x</b></xmp>" the run is "<b>x</b>". Either
    // name ends the run, whichever of the two tags opened it.
    for (const char *p = text + pos; (p = std::strstr(p, "</")) != nullptr; ++p) {
        size_t n = 0;
        while (p[2 + n] != '\0' && p[2 + n] != '>' && !is_space(p[2 + n]))
            ++n;
        const std::string name(p + 2, n);
        if (caseless_equal(name.c_str(), "xmp") || caseless_equal(name.c_str(), "listing"))
            return static_cast<size_t>(p - text);
    }
    return std::strlen(text);
}

// How the next run is read. Normal stops at any tag, Literal at an end tag of xmp or listing,
// Plain takes the rest of the document and leaves entities unexpanded.
enum class RunMode { Normal, Literal, Plain };

}  // namespace

extern "C" {

// Only A-Z fold; every other byte maps to itself.
const unsigned char map_table[256] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
    144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175,
    176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
    192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207,
    208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223,
    224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239,
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
};

// Null equals nothing, not even another null. Comparing the lengths first lets the loop index both
// strings by one counter.
int caseless_equal(const char *a, const char *b) {
    if (a == nullptr || b == nullptr)
        return 0;
    size_t n = std::strlen(a);
    if (n != std::strlen(b))
        return 0;
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i]))
            return 0;
    return 1;
}

// Works in place: leading white space goes and each inner run becomes one blank. out never gets
// ahead of in, so no unread character is overwritten. "  a \n b " becomes "a b".
void clean_white_space(char *s) {
    if (s == nullptr)
        return;
    char *out = s;
    const char *in = s;
    while (*in != '\0' && is_space(*in))
        ++in;
    while (*in != '\0') {
        if (is_space(*in)) {
            while (*in != '\0' && is_space(*in))
                ++in;
            // A blank is written only when a word follows, which is how trailing white space
            // disappears.
            if (*in != '\0')
                *out++ = ' ';
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// Accepts null. next is saved before the record is freed, since it cannot be read afterwards.
void FreeObjList(struct mark_up *list) {
    while (list != nullptr) {
        struct mark_up *next = list->next;
        std::free(list->start);
        std::free(list->text);
        std::free(list->end);
        std::free(list);
        list = next;
    }
}

// Takes over mark: it is either linked or freed. A null mark is accepted and leaves last
// unchanged, so HTMLParse can pass the result of text_record unchecked.
struct mark_up *AddObj(struct mark_up **head, struct mark_up *last, struct mark_up *mark,
                       int keep_empty) {
    if (mark == nullptr)
        return last;
    if (mark->type == M_NONE && !keep_empty && (mark->text == nullptr || mark->text[0] == '\0')) {
        FreeObjList(mark);
        return last;
    }
    mark->next = nullptr;
    // A null last means the list is empty, so head is written just for the first record.
    if (last == nullptr)
        *head = mark;
    else
        last->next = mark;
    return mark;
}

// Each round handles one text run and the tag behind it. The caller owns the returned list.
struct mark_up *HTMLParse(struct mark_up *old, const char *text) {
    // old is freed before text is read, so text must not point into the old list.
    FreeObjList(old);
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    struct mark_up *head = nullptr, *last = nullptr;
    const size_t len = std::strlen(text);
    size_t pos = 0;
    bool preformatted = false;
    RunMode mode = RunMode::Normal;
    try {
        for (;;) {
            size_t stop = mode == RunMode::Plain     ? len
                          : mode == RunMode::Literal ? literal_end(text, pos)
                                                     : tag_start(text, pos);
            // Adjacent tags leave no text between them and so no empty record.
            if (stop > pos)
                last = AddObj(&head, last, text_record(text + pos, stop - pos, mode == RunMode::Plain), preformatted);
            if (mode == RunMode::Plain || stop >= len)
                break;
            // Without a closing ">" no tag can be made; parsing ends with the records collected so
            // far.
            const char *close = std::strchr(text + stop, '>');
            if (close == nullptr)
                break;
            pos = static_cast<size_t>(close - text) + 1;
            // Reset before the tag is looked at: the end tag that stopped a literal run leads back
            // to normal reading, even when its record cannot be made.
            mode = RunMode::Normal;
            struct mark_up *m = tag_record(text + stop, close);
            if (m == nullptr)
                continue;
            // m stays valid afterwards, because AddObj frees text records only and tag_code never
            // returns M_NONE.
            last = AddObj(&head, last, m, preformatted);
            if (m->type == M_PREFORMAT)
                preformatted = !m->is_end;
            if (!m->is_end) {
                switch (m->type) {
                case M_PLAIN_FILE:
                    mode = RunMode::Plain;
                    break;
                case M_PLAIN_TEXT:
                case M_LISTING_TEXT:
                    mode = RunMode::Literal;
                    break;
                default:
                    break;
                }
                // A newline right after the opening tag is dropped, so that the block does not
                // begin with an empty line. At the end of the document text[pos] is the terminator
                // and nothing is skipped.
                if ((m->type == M_PREFORMAT || mode != RunMode::Normal) && text[pos] == '\n')
                    ++pos;
            }
        }
    } catch (const std::bad_alloc &) {
        std::fputs("malloc failed: Cannot malloc for mark_up struct\n", stderr);
    }
    return head;
}

// Scans name and value pairs from left to right and returns the first whose name matches, ignoring
// case. A null argument gives null.
char *ParseMarkTag(const char *text, const char *mtext, const char *param) {
    if (text == nullptr || mtext == nullptr || param == nullptr)
        return nullptr;
    const std::string s(text);
    // Only the length of mtext is used, to step over the tag name; min keeps i inside a shorter
    // text.
    size_t i = std::min(std::strlen(mtext), s.size());
    try {
        while (i < s.size()) {
            while (i < s.size() && is_space(s[i]))
                ++i;
            if (i >= s.size())
                break;
            size_t name_start = i;
            while (i < s.size() && !is_space(s[i]) && s[i] != '=')
                ++i;
            const std::string name = s.substr(name_start, i - name_start);
            size_t after_name = i;
            bool has_equals = false;
            // Blanks are allowed around "=", so "href = x" reads like "href=x". Blanks without "="
            // are skipped on trial, as the next word may be another attribute.
            while (i < s.size() && (is_space(s[i]) || s[i] == '=')) {
                has_equals = has_equals || s[i] == '=';
                ++i;
            }
            std::string value;
            if (!has_equals) {
                value = "1";
                // Goes back to the end of the name. In "input checked name=x", checked gets "1"
                // and name is read in the next round.
                i = after_name;
            } else if (i < s.size() && s[i] == '"') {
                // A quoted value may contain blanks and may be empty, and "" is distinct from the
                // null of an absent attribute. A missing closing quote ends the whole search with
                // null.
                size_t q = s.find('"', i + 1);
                if (q == std::string::npos)
                    return nullptr;
                value = s.substr(i + 1, q - i - 1);
                i = q + 1;
            } else {
                size_t v = i;
                while (i < s.size() && !is_space(s[i]))
                    ++i;
                value = s.substr(v, i - v);
            }
            if (caseless_equal(name.c_str(), param))
                return dup_string(value);
        }
    } catch (const std::bad_alloc &) {
        std::fputs("malloc failed: can't malloc space for tag value\n", stderr);
    }
    return nullptr;
}

}  // extern "C"
