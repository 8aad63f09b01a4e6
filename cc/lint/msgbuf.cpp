/*
 * Collects diagnostics in one buffer and prints them at once or sorted later. Each posting call
 * goes through post, where Poster reads the descriptor list into arguments and positions, and
 * buffer then applies suppression, promotion and the error count. The message text is expanded
 * only when it is printed, in prepare, so symbol names, type names and the settings are those of
 * that moment. The sorted reports work on pointers into the buffer, so nothing may be posted while
 * one is being printed. msg_reset empties the buffer and the regions but leaves the symbol hooks
 * and nerrors alone.
 */
#include "msgbuf.h"

#include "lint_types.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "cpass_msgs.h"
#include "err.h"
#include "err_print.h"
#include "filetab.h"
#include "i18n.h"
#include "opst.h"
#include "types.h"

Msg_settings msg_settings;

namespace {
std::vector<Lint_msg> messages;
// Incremented before use, so the first message gets 1. It settles the order of messages at equal
// positions.
int msg_order_number = 0;
msg_symbol_hooks symbols;

// An end token of 0 means the region is still open. Mode 1 suppresses the message; a region of
// another mode lets it through.
struct Region {
    int number;
    Lint_coord start;
    Lint_coord end;
    int mode;
};
std::vector<Region> errtag_tab;  // suppression regions

// Numbers dropped when their primary position lies in a system header; buffer applies this to
// messages that are not errors.
constexpr int sys_hdr_list[] = {685, 770, 776, 779, 782, 785, 788, 791, 794};

std::vector<Msg_description> make_descriptions()
{
    // A key normally has its title and column format in the next two numbers, hence the steps of
    // three: 679 has title 680 and column format 681. Key 1082 is the exception, with 1079 and
    // 1083.
    std::vector<int> keys = {550, 554, 558, 562, 565, 1076, 572, 576, 579, 583, 586, 589, 593, 597};
    for (int k = 679; k <= 742; k += 3)
        keys.push_back(k);
    keys.push_back(1082);
    for (int k = 770; k <= 812; k += 3)
        keys.push_back(k);
    for (int k = 816; k <= 978; k += 3)
        keys.push_back(k);
    keys.push_back(985);
    const int multi[] = {550, 565, 572, 576, 579, 583, 586, 589, 593, 703, 706, 709, 1076};
    std::vector<Msg_description> table;
    for (int k : keys) {
        bool m = std::find(std::begin(multi), std::end(multi), k) != std::end(multi);
        if (k == 1082)
            table.push_back({k, 1079, 1083, m});
        else
            table.push_back({k, k + 1, k + 2, m});
    }
    return table;
}
}

const Msg_description *msg_get_description(int n)
{
    // Built on the first call and never changed afterwards, so the pointers returned stay valid.
    static const std::vector<Msg_description> table = make_descriptions();
    for (const Msg_description &d : table)
        if (d.key == n)
            return &d;
    return nullptr;
}

namespace {
std::string vformat(const char *format, va_list ap) { return diag_vformat(format, ap); }

// Formats message N with the values that follow. These are varargs, so strings must be passed as C
// strings.
std::string text_of(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    std::string s = vformat(get_msg(n), ap);
    va_end(ap);
    return s;
}

bool has_position(const Lint_msg &m) { return m.has_primary && m.primary.line != 0; }

bool is_error(const Lint_msg &m) { return m.flags & (AUERR | AFATAL); }

bool is_table(const Lint_msg &m) { return m.flags & (AMULTI | ALONE); }

// The tests run from weakest to strongest and the last match wins, so a message with both AWARN
// and AUERR is labelled an error. The result is null when none of these flags is set.
const char *label(const Lint_msg &m)
{
    const char *l = nullptr;
    if (m.flags & AINFO1)
        l = get_msg(ERROR_TYPE_INFO);
    if (m.flags & AWARN)
        l = get_msg(ERROR_TYPE_WARNING);
    if (m.flags & AUERR)
        l = get_msg(ERROR_TYPE_ERROR);
    if (m.flags & AERRTEXT)
        l = get_msg(E_ERROR_PRAGMA);
    if (m.flags & AFATAL)
        l = get_msg(ERROR_TYPE_FATAL);
    return l;
}

// A consumed value, kept so that a later descriptor can use it again.
struct Value {
    long number = 0;
    long extra = 0;
    const void *pointer = nullptr;
    double real = 0;
};

std::string symbol_name(long sym)
{
    const char *name = symbols.name ? symbols.name(static_cast<int>(sym)) : nullptr;
    // Names that begin with a dot count as unnamed, except the "..." of a parameter list. A
    // missing hook gives the same text.
    if (!name || (name[0] == '.' && std::strcmp(name, "...") != 0))
        return get_msg(E_FORMAT_SY_NOSYM);
    return name;
}

std::string node_name(const ND1 *node)
{
    if (node->op == NAME)
        return symbol_name(node->sym);
    // The bounds are tested before opst is indexed, and an operator without an entry falls through
    // to the null-string text.
    if (node->op >= 0 && node->op < DSIZE && opst[node->op])
        return opst[node->op];
    return get_msg(E_FORMAT_NULL_STRING);
}

// Works on its own copy of the caller's va_list, which the caller still has to end. run uses that
// copy up, so a Poster serves one message.
class Poster {
public:
    Poster(Lint_msg &m, va_list ap) : m_(m) { va_copy(ap_, ap); }
    ~Poster() { va_end(ap_); }
    void run();

private:
    Value fetch(int reuse, char kind);
    void add_position(const Msg_pos &p);
    void add_text(const std::string &t) { m_.args.push_back(Msg_arg{MA_STR, 0, 0, 0, t}); }

    Lint_msg &m_;
    va_list ap_;
    std::vector<Value> consumed_;
};

// REUSE counts from 1 over the values consumed so far, not over the descriptors. A number beyond
// them gives zeros and a null pointer. KIND must match the type the caller passed, since va_arg
// cannot check it, and a reused value must be read under the kind it was stored with.
Value Poster::fetch(int reuse, char kind)
{
    if (reuse > 0) {
        if (reuse <= static_cast<int>(consumed_.size()))
            return consumed_[reuse - 1];
        return Value{};
    }
    Value v;
    if (kind == 'p')
        v.pointer = va_arg(ap_, const void *);
    else if (kind == 'd')
        v.real = va_arg(ap_, double);
    else
        v.number = va_arg(ap_, int);
    consumed_.push_back(v);
    return v;
}

void Poster::add_position(const Msg_pos &p)
{
    // The newest position goes to the front while the first one added becomes primary: adding A
    // and then B leaves the list B, A with A as primary.
    m_.positions.insert(m_.positions.begin(), p);
    if (!m_.has_primary) {
        m_.has_primary = true;
        m_.primary = p;
    }
}

void Poster::run()
{
    // A descriptor is optional blanks, an optional reuse byte, an optional prefix and a letter. No
    // prefix adds text, ! adds a position, # adds both, and @ adds neither but still consumes the
    // value so that a later descriptor can reuse it.
    while (const char *desc = va_arg(ap_, const char *)) {
        const char *q = desc;
        while (*q == ' ' || *q == '\t')
            ++q;
        int reuse = 0;
        // The reuse number is the raw byte, as in "\1", not a digit character; the character '0'
        // is a letter of its own.
        if (*q >= 1 && *q <= 9)
            reuse = *q++;
        char prefix = 0;
        if (*q == '!' || *q == '#' || *q == '@')
            prefix = *q++;
        bool want_pos = prefix == '!' || prefix == '#';
        bool want_text = prefix == 0 || prefix == '#';
        char letter = *q;
        bool positioned = true;
        Msg_pos pos;
        std::string text;
        switch (letter) {
        // Adds nothing and consumes nothing; it holds the place of a position where there is none.
        case '0':
            positioned = want_text = false;
            break;
        case 'c':
        case 'C': {
            auto c = static_cast<const Lint_coord *>(fetch(reuse, 'p').pointer);
            if (c)
                pos = conv_coord(*c);
            text = position_text(pos);
            break;
        }
        case 'k': {
            auto p = static_cast<const Msg_pos *>(fetch(reuse, 'p').pointer);
            if (p)
                pos = *p;
            text = position_text(pos);
            break;
        }
        case 'y': {
            long sym = fetch(reuse, 'i').number;
            if (symbols.coord)
                pos = conv_coord(symbols.coord(static_cast<int>(sym)));
            // The symbol is stored by number and named in format_one at print time, while its
            // coordinate is taken now.
            if (want_text)
                m_.args.push_back(Msg_arg{MA_SID, sym});
            want_text = false;
            break;
        }
        case 'i': {
            auto id = static_cast<const Msg_ident *>(fetch(reuse, 'p').pointer);
            // The code below uses ID without a further test, so it relies on ac_cerr not
            // returning.
            if (!id)
                ac_cerr(E_NULL_IDENT);
            const char *name = id->name ? id->name : "";
            bool unnamed = name[0] == '.' && std::strcmp(name, "...") != 0;
            text = unnamed ? get_msg(E_FORMAT_SY_NOSYM) : name;
            pos = conv_coord(id->coord);
            break;
        }
        case 'n': {
            auto node = static_cast<const ND1 *>(fetch(reuse, 'p').pointer);
            if (node) {
                text = node_name(node);
                pos = conv_coord(node->coord);
            }
            break;
        }
        case 'o':
        case 'm':
        case 'e':
        case 'u': {
            auto obj = static_cast<const Msg_object *>(fetch(reuse, 'p').pointer);
            char second = (letter == 'e' || letter == 'u') ? q[1] : 0;
            // Letters e and u need a second letter. A missing one is replaced by '?', because
            // strchr would find the terminating null of "cylt" and accept it.
            if ((letter == 'e' || letter == 'u') && !std::strchr("cylt", second ? second : '?'))
                ac_cerr(E_MSG_BAD_FORMAT);
            // A null object still adds an empty text argument when text is wanted, so the
            // arguments after it keep their numbers.
            if (!obj)
                break;
            pos = conv_coord(second == 'y' ? obj->object_coord() : obj->coord());
            if (letter == 'm') {
                if (want_text) {
                    // The name is stored twice: format_one prints the argument's text, and the
                    // frame holds it together with its coordinate.
                    Msg_arg a{MA_MCR, 0, 0, 0, obj->name()};
                    Msg_frame frame;
                    frame.coord = obj->coord();
                    frame.name = a.text;
                    a.frames.push_back(frame);
                    m_.args.push_back(std::move(a));
                }
                want_text = false;
            } else if (second == 't') {
                if (want_text)
                    m_.args.push_back(Msg_arg{MA_TYP, obj->type(), 16});
                want_text = false;
            } else if (second == 'c') {
                text = position_text(pos);
            } else if (second == 'l') {
                text = obj->call_stack();
            } else if (second == 'y') {
                text = obj->object_text();
            } else {
                text = obj->name();
            }
            break;
        }
        case 's': {
            auto s = static_cast<const char *>(fetch(reuse, 'p').pointer);
            positioned = false;
            // Extra 1 marks a null pointer, which prints as the null-string text, unlike an empty
            // string, which prints as nothing.
            if (want_text)
                m_.args.push_back(s ? Msg_arg{MA_STR, 0, 0, 0, s} : Msg_arg{MA_STR, 0, 1});
            want_text = false;
            break;
        }
        case 'd':
        case 'x':
        case 'h':
        case 'H': {
            long v = fetch(reuse, 'i').number;
            positioned = false;
            // Keeps the low byte, so a char passed as -1 is stored as 255.
            if (letter == 'h' || letter == 'H')
                v &= 0xff;
            if (want_text)
                m_.args.push_back(Msg_arg{letter == 'H' ? MA_CHR : MA_INT, v});
            want_text = false;
            break;
        }
        case 'D': {
            double v = fetch(reuse, 'd').real;
            positioned = false;
            if (want_text)
                m_.args.push_back(Msg_arg{MA_DBL, 0, 0, v});
            want_text = false;
            break;
        }
        case 't':
        case 'T': {
            long type = fetch(reuse, 'i').number;
            // T reads its printing flags as a second int from the list, even when the type itself
            // is reused; t uses fixed flags.
            int extra = letter == 't' ? 16 : static_cast<int>(fetch(0, 'i').number);
            positioned = false;
            if (want_text)
                m_.args.push_back(Msg_arg{MA_TYP, type, extra});
            want_text = false;
            break;
        }
        case 'p': {
            long v = fetch(reuse, 'i').number;
            // Moves the latest position by V columns. The primary position is a separate copy and
            // keeps its column.
            if (!m_.positions.empty())
                m_.positions.front().column += static_cast<int>(v);
            positioned = want_text = false;
            break;
        }
        default:
            // A letter of its own: with ! or # the latest position once more.
            if (!m_.positions.empty())
                pos = m_.positions.front();
            want_text = false;
            break;
        }
        if (positioned && want_pos)
            add_position(pos);
        if (want_text)
            add_text(text);
    }
}

// CONV is a piece: a conversion and the characters of the conversion set that follow it, which
// print as they stand.
std::string format_one(const std::string &conv, const Msg_arg &a)
{
    // The search starts after the percent sign. Without a conversion letter the piece is returned
    // as plain text.
    std::size_t letter = conv.find_first_of("diouxXeEfgGcspn", 1);
    if (letter == std::string::npos)
        return conv;
    char c = conv[letter];
    // SPEC ends at the conversion letter, so the tests below are not misled by characters that
    // merely follow it. print formats all of CONV, which brings those characters out unchanged.
    const std::string spec = conv.substr(0, letter + 1);
    std::string result;
    auto print = [&](auto value) {
        // The first call only measures; the second writes into a buffer with one more byte for the
        // terminating null.
        int len = std::snprintf(nullptr, 0, conv.c_str(), value);
        if (len < 0)
            return;
        std::vector<char> buf(static_cast<std::size_t>(len) + 1);
        std::snprintf(buf.data(), buf.size(), conv.c_str(), value);
        result.assign(buf.data(), static_cast<std::size_t>(len));
    };
    bool is_long = spec.find('l') != std::string::npos;
    // Refuses conversions that one argument cannot serve: * would need a second value, n would
    // write through a pointer, and the length letters listed name types that are not passed here.
    bool fits = spec.find_first_of("hLjztq*n") == std::string::npos;
    switch (a.kind) {
    case MA_INT:
    case MA_CHR:
        if (!fits || !std::strchr("diouxXc", c))
            return conv;
        // The value must have exactly the type the length letters announce: long long for ll, long
        // for l, int for none.
        if (spec.find("ll") != std::string::npos)
            print(static_cast<long long>(a.value));
        else if (is_long)
            print(a.value);
        else
            print(static_cast<int>(a.value));
        return result;
    case MA_DBL:
        if (!fits || is_long || !std::strchr("eEfgG", c))
            return conv;
        print(a.dvalue);
        return result;
    case MA_STR:
    case MA_SID:
    case MA_TYP:
    case MA_MCR: {
        if (!fits || is_long || c != 's')
            return conv;
        std::string s;
        if (a.kind == MA_STR)
            s = a.extra ? get_msg(E_FORMAT_NULL_STRING) : a.text;
        else if (a.kind == MA_SID)
            s = symbol_name(a.value);
        else if (a.kind == MA_TYP)
            s = ty_print_s_fmt(static_cast<Type>(a.value), a.extra);
        else
            s = a.text.empty() ? get_msg(E_FORMAT_NONAME) : a.text;
        print(s.c_str());
        return result;
    }
    default:
        ac_cerr(E_MSG_BAD_ARG);
    }
}

}

// Takes the format piece by piece, each being literal text and then one conversion. A plain
// conversion uses the argument after the one used last, so in "%2$s %s" the second conversion
// takes argument 3.
std::string msg_expand(const char *format, const std::vector<Msg_arg> &args)
{
    static const char conv_chars[] = "$-+.#0123456789dilouxXeEfgGcspn";
    std::string f = format, out;
    std::size_t i = 0, n = f.size();
    std::size_t next = 0;
    while (i < n) {
        std::string lit;
        std::size_t j = i;
        while (j < n) {
            // A doubled percent sign becomes one here, so a piece given to format_one holds a
            // single percent sign and needs a single value.
            if (f[j] == '%' && j + 1 < n && f[j + 1] == '%') {
                lit += '%';
                j += 2;
            } else if (f[j] == '%') {
                break;
            } else {
                lit += f[j++];
            }
        }
        if (j >= n) {
            out += lit;
            break;
        }
        // The character after the percent sign is taken whatever it is, then the run of
        // conversion-set characters. In "%s. " the piece is "%s.", and format_one prints the dot
        // as it stands. A percent sign at the very end stands alone.
        std::size_t k = j + 1 < n ? j + 2 : j + 1;
        while (k < n && std::strchr(conv_chars, f[k]))
            ++k;
        std::string conv = f.substr(j, k - j);
        std::size_t wanted = next;
        std::size_t digits = conv.find_first_not_of("0123456789", 1);
        // Accepts at least one digit followed by $. For "%2$s" DIGITS is 2, the argument index
        // becomes 1 and the conversion is rebuilt as "%s". A number outside 1 to 31, or a second
        // $, uses no argument.
        if (digits != std::string::npos && digits > 1 && conv[digits] == '$') {
            int pos = std::atoi(conv.c_str() + 1);
            std::string rest = conv.substr(digits + 1);
            if (pos < 1 || pos > 31 || rest.find('$') != std::string::npos) {
                out += lit + conv.substr(digits);
                i = k;
                continue;
            }
            wanted = static_cast<std::size_t>(pos - 1);
            conv = "%" + rest;
        }
        if (wanted >= args.size()) {
            out += f.substr(k);
            break;
        }
        out += lit + format_one(conv, args[wanted]);
        next = wanted + 1;
        i = k;
    }
    return out;
}

namespace {
// Kept apart because msg_print hands the text alone to error_print2 in one case, where file, line
// and label travel as separate arguments.
struct Prepared {
    std::string prefix;
    std::string text;
};

// MODE 0 is a message line, 1 a single line within the table report, and 2 a table entry, which
// uses the column format and has no position or label.
Prepared prepare(const Lint_msg &m, int mode)
{
    Prepared p;
    bool level0 = msg_settings.msg_print_level == 0;
    if (display_the_tags > 0 && mode == 0)
        p.prefix += text_of(E_FORMAT_TAG, get_msg_tag(m.number));
    const char *lab = label(m);
    if (level0 && mode != 2) {
        if (has_position(m)) {
            std::string name;
            if (m.flags & ACPP) {
                name = fl_get_short_name(m.primary.file);
                // An error posted with ACPP drops its label, so the ERROR_TYPE_NO text is used
                // below.
                if (is_error(m))
                    lab = nullptr;
            } else if (msg_settings.immediate) {
                name = fl_get_short_name(m.primary.file);
            } else {
                name = strip_fname(fl_get_name(m.primary.file));
            }
            p.prefix += mode == 0 ? text_of(E_FORMAT_FILENAME, name.c_str()) : name;
            p.prefix += mode == 0 ? text_of(E_FORMAT_LINENO_SPR, m.primary.line)
                                  : text_of(E_FORMAT_LINENO_LINT, m.primary.line);
        }
        p.prefix += lab ? text_of(E_FORMAT_TYPE, lab) : get_msg(ERROR_TYPE_NO);
    }
    const Msg_description *d = msg_get_description(m.number);
    p.text = msg_expand(mode == 2 && d ? get_msg(d->column) : get_msg(m.number), m.args);
    // Messages with a table layout show their tag once in the title that print_table writes, so
    // they carry it here only when printed immediately.
    if (level0 && (!is_table(m) || msg_settings.immediate))
        p.text += tag_text(m.number);
    return p;
}

void print_context(const Msg_pos &p);

int buffer(Lint_msg m);

// Outside level 0 the source context of each position comes before the message text.
void print_message_now(const Lint_msg &m)
{
    if (msg_settings.msg_print_level != 0)
        for (const Msg_pos &p : m.positions)
            print_context(p);
    msg_print(stdout, m, "%s\n", 0);
}

int post(int n, unsigned flags, va_list ap)
{
    // The table layout comes from the number, not from the caller. The order number is used up
    // even if the message turns out to be suppressed.
    Lint_msg m{n, flags | msg_get_tabattr(n), ++msg_order_number, {}, false, {}, {}};
    Poster(m, ap).run();
    return buffer(std::move(m));
}

// Appends M and takes what follows from posting: suppression, -Nu, the error count, -s.
int buffer(Lint_msg m)
{
    if (!is_error(m) && has_position(m) && fl_is_sys_hdr(m.primary.file) &&
        std::find(std::begin(sys_hdr_list), std::end(sys_hdr_list), m.number) != std::end(sys_hdr_list))
        m.flags |= ASUPPRESS;
    // Appended before the suppression test, so suppressed messages stay in the list and the
    // printing loops have to test again.
    messages.push_back(std::move(m));
    Lint_msg &posted = messages.back();
    if (msg_is_suppressed(posted))
        return 1;
    // Comes after the test above, so the warning list, not the error list, decides about
    // suppression at posting. It comes before the count, so a promoted warning adds to nerrors.
    if ((posted.flags & AWARN) && msg_settings.msg_warn_to_err > 0)
        posted.flags = (posted.flags & ~AWARN) | AUERR;
    if (is_error(posted))
        ++nerrors;
    if (msg_settings.immediate)
        print_message_now(posted);
    return nerrors;
}

bool position_less(const Msg_pos &a, const Msg_pos &b)
{
    // Rows are compared by their synonym, so positions in rows that share one are ordered by line
    // and not by row. A number outside the table stands for itself.
    auto synonym = [](int row) { return row >= 0 && row < fl_rows() ? fl_row(row).synonym : row; };
    if (synonym(a.file) != synonym(b.file))
        return synonym(a.file) < synonym(b.file);
    if (a.line != b.line)
        return a.line < b.line;
    return a.column < b.column;
}

// Messages without a position first, then by position; posting order last.
bool source_less(const Lint_msg *a, const Lint_msg *b)
{
    bool pa = has_position(*a), pb = has_position(*b);
    if (pa != pb)
        return !pa;
    if (pa && position_less(a->primary, b->primary))
        return true;
    // Both directions are tested so that only equal positions, or two messages without one, reach
    // the order number.
    if (pa && position_less(b->primary, a->primary))
        return false;
    return a->order < b->order;
}

bool table_less(const Lint_msg *a, const Lint_msg *b)
{
    if (is_table(*a) != is_table(*b))
        return !is_table(*a);
    if (!is_table(*a))
        return source_less(a, b);
    // The low bits hold the severity, so information comes before warnings and warnings before
    // errors.
    if ((a->flags & 0x3f) != (b->flags & 0x3f))
        return (a->flags & 0x3f) < (b->flags & 0x3f);
    // Numbers with equal texts are not told apart here, because print_table puts entries under one
    // title by comparing that text.
    if (a->number != b->number && std::strcmp(get_msg(a->number), get_msg(b->number)) != 0)
        return a->number < b->number;
    return source_less(a, b);
}

// The pointers lead into the buffer and hold only until the next posting or msg_reset.
std::vector<const Lint_msg *> sorted(bool (*less)(const Lint_msg *, const Lint_msg *))
{
    std::vector<const Lint_msg *> v;
    for (const Lint_msg &m : messages)
        v.push_back(&m);
    std::stable_sort(v.begin(), v.end(), less);
    return v;
}

// Lays out entries in units, four to a line for AMULTI and one for ALONE. An entry that fills the
// line ends it.
void print_table()
{
    int units = 0, width = 0;
    const char *group = nullptr;
    auto end_line = [&] {
        // Ends a partly filled line; with no units pending it prints nothing, which avoids stray
        // blank lines.
        if (units > 0)
            std::fputc('\n', stdout);
        units = 0;
    };
    for (const Lint_msg *m : sorted(table_less)) {
        if (msg_is_suppressed(*m))
            continue;
        if (!is_table(*m)) {
            end_line();
            msg_print(stdout, *m, "%s\n", 1);
            continue;
        }
        if (!group || std::strcmp(group, get_msg(m->number)) != 0) {
            end_line();
            group = get_msg(m->number);
            std::string title = get_msg(msg_get_title(m->number)) + tag_text(m->number);
            std::printf("\n%s\n", title.c_str());
            width = (m->flags & AMULTI) ? 4 : 1;
        }
        std::string entry = msg_prepare(*m, 2);
        // With four units, a 20-character entry needs 2. After a short entry it brings the line to
        // 3, and the next entry, whatever its length, reaches 4 and ends the line. Entries over 56
        // characters always end theirs.
        int need = entry.size() <= 16 ? 1 : entry.size() <= 36 ? 2 : entry.size() <= 56 ? 3 : width;
        if (units + need >= width) {
            std::fputs(text_of(E_FORMAT_COLUMN, entry.c_str()).c_str(), stdout);
            std::fputc('\n', stdout);
            units = 0;
        } else {
            int format = need == 1 ? E_FORMAT_COLUMN16 : need == 2 ? E_FORMAT_COLUMN36 : E_FORMAT_COLUMN56;
            std::fputs(text_of(format, entry.c_str()).c_str(), stdout);
            units += need;
        }
    }
    end_line();
    std::fflush(stdout);
}

// The text shown for a position's line: control bytes but tab as "?".
std::string shown_line(const std::string &raw)
{
    std::string s = raw.substr(0, raw.find('\n'));
    // The high bit is masked off first, so bytes 128 to 159 become "?" as well: 0x85 masks to 5.
    for (char &c : s)
        if (c != '\t' && (static_cast<unsigned char>(c) & 0x7f) < 32)
            c = '?';
    return s;
}

std::string caret_line(const std::string &shown, int column, bool caret)
{
    std::string s;
    if (column <= 0)
        return s;
    // Tabs of the shown line are repeated so that the mark lines up at any tab width. Columns
    // count from 1: column 5 puts four characters before the mark. Without a caret a blank takes
    // its place.
    for (int i = 0; i < column - 1; ++i)
        s += i < static_cast<int>(shown.size()) && shown[i] == '\t' ? '\t' : ' ';
    s += caret ? get_msg(E_FORMAT_POSITION_INDICATOR) : " ";
    return s;
}

void print_context(const Msg_pos &p)
{
    std::fputs(get_msg(E_FORMAT_CONTEXT_UMARGIN), stdout);
    int column = p.column;
    std::string shown;
    const char *margin = get_msg(E_FORMAT_CONTEXT_LMARGIN);
    // With no line to show, the mark goes to column 1 under the explanatory text.
    if (p.line == 0) {
        std::fputs(get_msg(E_CMD_LINE_UNACCESSIBLE), stdout);
        column = 1;
    } else if (fl_renumbered(p.file)) {
        std::fputs(get_msg(E_SRC_LINE_UNACCESSIBLE2), stdout);
        column = 1;
    } else {
        int offset = 0;
        // A far column is shown through a window: column 100 gives offset 60 with the mark at
        // column 40, and a different margin. Column 79 still uses the whole line.
        if (column >= 80) {
            offset = column - 40;
            column = 40;
            margin = get_msg(E_FORMAT_CONTEXT_LMARGIN2);
        }
        std::string raw;
        const char *name;
        if (fl_get_context(p.file, p.line, offset, raw, 200, &name)) {
            shown = shown_line(raw);
            std::printf("%s%s\n", margin, shown.c_str());
        } else {
            std::fputs(get_msg(E_SRC_LINE_UNACCESSIBLE), stdout);
        }
    }
    std::printf("%s%s", get_msg(E_FORMAT_CONTEXT_LMARGIN), caret_line(shown, column, true).c_str());
    if (p.line != 0)
        std::fputs(text_of(E_FORMAT_CONTEXT_COORD, p.line, strip_fname(fl_get_name(p.file)).c_str()).c_str(), stdout);
    else
        std::fputs(text_of(E_CMD_LINE, strip_fname(fl_get_name(0)).c_str()).c_str(), stdout);
    Lint_coord inc;
    int row = p.file;
    // Climbs from the file to its includer until fl_get_coord reports no further one. The step
    // limit ends the loop even if the rows refer to each other in a circle.
    for (int steps = 0; steps < fl_rows() && fl_get_coord(row, &inc) == 0; ++steps) {
        std::printf("\n%s%s", get_msg(E_FORMAT_CONTEXT_LMARGIN), caret_line(shown, column, false).c_str());
        if (inc.line != 0)
            std::fputs(text_of(E_INCLUDED_IN, inc.line, strip_fname(fl_get_name(inc.file)).c_str()).c_str(), stdout);
        row = inc.file;
    }
    std::fputc('\n', stdout);
}

void print_source_order()
{
    for (const Lint_msg *m : sorted(source_less)) {
        if (msg_is_suppressed(*m))
            continue;
        for (const Msg_pos &p : m->positions) {
            // At level 2 the sub-positions replace the position that holds them; those without a
            // line are skipped.
            if (msg_settings.msg_print_level == 2 && !p.sub.empty()) {
                for (const Msg_pos &s : p.sub)
                    if (s.line != 0)
                        print_context(s);
            } else {
                print_context(p);
            }
        }
        msg_print(stdout, *m, "%s\n", 0);
    }
    std::fflush(stdout);
}
}

void msg_set_symbol_hooks(const msg_symbol_hooks &hooks) { symbols = hooks; }

// References from msg_list and the pointers made by sorted are invalid after this.
void msg_reset()
{
    messages.clear();
    errtag_tab.clear();
    msg_order_number = 0;
    msg_settings = Msg_settings{};
}

// Forms the whole body of a posting function. N has to be its last named parameter, as va_start
// requires.
#define LINT_POST(n, flags)                 \
    va_list ap;                             \
    va_start(ap, n);                        \
    int result = post(n, flags, ap);        \
    va_end(ap);                             \
    return result

int msg_put_warn_new(int n, ...) { LINT_POST(n, AWARN); }
int msg_put_err_new(int n, ...) { LINT_POST(n, AUERR); }
int msg_put_warn(int n, ...) { LINT_POST(n, AWARN); }
int msg_put_err(int n, ...) { LINT_POST(n, AUERR); }
int msg_put_info(int n, ...) { LINT_POST(n, AINFO1); }
int msg_put_warn_cpp(int n, ...) { LINT_POST(n, AWARN | ACPP); }
int msg_put_err_cpp(int n, ...) { LINT_POST(n, AUERR | ACPP); }

int msg_put_common(int n, unsigned flags, ...)
{
    va_list ap;
    // FLAGS is the last named parameter here, so LINT_POST, which starts after N, does not fit.
    va_start(ap, flags);
    int result = post(n, flags, ap);
    va_end(ap);
    return result;
}

int msg_put_cpp(int n, unsigned flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    int result = post(n, flags | ACPP, ap);
    va_end(ap);
    return result;
}

// This is the live buffer, suppressed messages included; a later posting may move its elements.
const std::vector<Lint_msg> &msg_list() { return messages; }

int msg_insert(Lint_msg m)
{
    m.order = ++msg_order_number;
    m.flags |= msg_get_tabattr(m.number);
    if (!m.has_primary && !m.positions.empty()) {
        m.has_primary = true;
        // The list is newest first, so its back is the earliest position, the same choice that
        // add_position makes for posted messages.
        m.primary = m.positions.back();
    }
    return buffer(std::move(m));
}

// The message's own flag decides first, then the regions, then the settings for its number.
bool msg_is_suppressed(const Lint_msg &m)
{
    if (m.flags & ASUPPRESS)
        return true;
    if (m.has_primary && m.primary.token != 0) {
        // The first region that matches decides, so one with a mode other than 1 keeps the message
        // even if its number is suppressed generally. Both bounds are exclusive: tokens 10 to 40
        // cover 11 to 39. An end of 0 has no upper limit.
        for (const Region &r : errtag_tab)
            if (r.number == m.number && r.start.token < m.primary.token &&
                (r.end.token == 0 || r.end.token > m.primary.token))
                return r.mode == 1;
    }
    return is_error(m) ? error_msg_suppressed(m.number) : warning_msg_suppressed(m.number);
}

std::string msg_prepare(const Lint_msg &m, int mode)
{
    Prepared p = prepare(m, mode);
    return p.prefix + p.text;
}

void msg_print(std::FILE *stream, const Lint_msg &m, const char *format, int mode)
{
    Prepared p = prepare(m, mode);
    if (msg_settings.msg_print_level == 0 && mode == 0) {
        // Brings out what stdout still holds before error_print2 writes. STREAM and FORMAT are not
        // used on this path.
        std::fflush(stdout);
        bool pos = has_position(m);
        error_print2(pos ? fl_get_short_name(m.primary.file) : "", pos ? m.primary.line : 0,
                     msg_settings.msg_position_suppress ? 0 : m.primary.column, get_help_tag(m.number),
                     label(m), "%s\n", p.text.c_str());
        return;
    }
    std::string line = p.prefix + p.text;
    // FORMAT must contain exactly one string conversion. The stream is flushed when FORMAT ends in
    // a newline.
    std::fprintf(stream, format, line.c_str());
    std::size_t len = std::strlen(format);
    if (len > 0 && format[len - 1] == '\n')
        std::fflush(stream);
}

void msg_print_allsort()
{
    // Immediate mode has already printed everything. The buffer is not emptied, so a second call
    // prints the report again.
    if (messages.empty() || msg_settings.immediate)
        return;
    if (msg_settings.msg_print_level == 0)
        print_table();
    else
        print_source_order();
}

void msg_print_immediately()
{
    if (msg_settings.immediate)
        return;
    // Set before the loop because prepare reads it: the earlier messages then get the same file
    // names and tags as those printed on posting.
    msg_settings.immediate = true;
    for (const Lint_msg &m : messages)
        if (!msg_is_suppressed(m))
            print_message_now(m);
}

int msg_get_title(int n)
{
    const Msg_description *d = msg_get_description(n);
    return d ? d->title : 0;
}

int msg_get_column(int n)
{
    const Msg_description *d = msg_get_description(n);
    return d ? d->column : 0;
}

unsigned msg_get_tabattr(int n)
{
    const Msg_description *d = msg_get_description(n);
    // Zero for a number without a description, which keeps the message out of the table layout.
    return d ? (d->multi ? AMULTI : ALONE) : 0;
}

// Adds a region whose bounds are already known, without looking at the others; an end token of 0
// leaves it open.
void ept_add_element(int n, int mode, const Lint_coord &start, const Lint_coord &end)
{
    errtag_tab.push_back({n, start, end, mode});
}

// Opens, switches or closes the region of one message. Mode 1 at token 10 and then mode 0 at token
// 40 leaves a region of mode 1 from 10 to 40 and an open one of mode 0 from 40. Mode -1 only
// closes.
void ept_processing_errtag(const char *tag, int mode, const Lint_coord &at)
{
    int n = find_msg_enum(tag, 1);
    if (n == 0) {
        // The "0" descriptor means that this warning carries no position; an unknown tag changes
        // no region.
        msg_put_warn_new(E_BAD_MESSAGE_TAG, "0", "s", tag, nullptr);
        return;
    }
    // Searched from the back to find the latest open region of this number. One already in the
    // wanted mode simply continues.
    for (auto r = errtag_tab.rbegin(); r != errtag_tab.rend(); ++r) {
        if (r->number == n && r->end.token == 0) {
            if (mode != -1 && r->mode == mode)
                return;
            r->end = at;
            break;
        }
    }
    if (mode != -1)
        errtag_tab.push_back({n, at, Lint_coord{}, mode});
}

Msg_pos conv_coord(const Lint_coord &c)
{
    Msg_pos p;
    p.file = c.file;
    p.line = c.line;
    p.column = c.column;
    p.token = c.token;
    return p;
}

Msg_pos conv_tkcoord(const Lint_coord &c) { return conv_coord(c); }

std::string strip_fname(const char *name)
{
    if (msg_settings.full_names)
        return name;
    const char *slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

std::string strip_objname(const std::string &name)
{
    if (name.size() <= 32)
        return name;
    // The cut name is longer than 32 characters, since the ellipsis text is added after them.
    return name.substr(0, 32) + get_msg(E_FORMAT_DOT_DOT_DOT);
}

std::string position_text(const Msg_pos &p)
{
    std::string name = strip_fname(fl_get_name(p.file));
    // For a header the text names the file from fl_get_cfile first, then the header and the line
    // within it.
    if (fl_is_hdr(p.file))
        return text_of(E_FORMAT_HDR_COORD, strip_fname(fl_get_name(fl_get_cfile(p.file))).c_str(),
                       name.c_str(), p.line);
    return text_of(E_FORMAT_COORD, name.c_str(), p.line);
}
