// Scanner and parser of the assembler subset: one line becomes a small tree of nodes.
#include "sasparse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "objmodel.h"
#include "ysupport.h"

// Turns a line of text into tokens and the tokens into a flat tree. yScan fills yTok; yParse reads
// it through pos, appends nodes to yAst with children before parents, and returns the root's
// index. The grammar routines share a sticky error flag: after a failure they run on to their
// ends, and yParse then answers with an ERROR node. Directives are recognised by symbol number, so
// ySeOps, followed by ySeOtherNames, has to run before parsing. ySectText scans and parses too, so
// it replaces the current tokens and nodes.
std::vector<Sd_cell> yAst;

namespace {
using namespace sdnode;

// Entries 0 to 36 of op_names are directives and entry 37 is r_plt32, so the same number is both
// the limit and the operator's code.
enum : std::uint32_t { DIRECTIVES = 37, R_PLT32 = 37 };  // symbols of the directive names, then r_plt32

// The position of a name is its op value: intern_names stores the index and statement() switches
// on it. A change of order here needs the same change in the sdnode values.
const char *const op_names[] = {
    ".align", ".ascii", ".byte", "call", ".common", ".double", ".file", ".global", ".half", ".ident", ".local",
    ".long", "nop", ".popsection", ".pushsection", ".quad", ".section", ".seg", ".single", ".size", ".skip",
    ".stabn", ".stabs", ".type", ".weak", ".word", ".xstabs", ".bss", ".comm", ".previous", ".data", ".data1",
    ".rodata", ".globl", ".set", ".value", ".zero", "r_plt32", "r_plt64"};

// Continues the numbering from SAS_BSS, which ySasOpName subtracts before indexing.
const char *const node_names[] = {
    "SasBss", "SasComm", "SasPrevious", "SasData", "SasData1", "SasRodata", "SasGlobl", "SasSet", "SasValue",
    "SasZero", "AdrDiff", "Comma", "Empty", "Equ", "Error", "Float", "HalfLongFloat", "LabelDef", "LabeledStmt",
    "LongFloat", "Name", "Number", "PltPtr", "Ptr", "String", "RelPtr"};

// The directive (or relocation operator) of each interned name's symbol.
std::map<int, std::uint32_t> &directive_of()
{
    static std::map<int, std::uint32_t> m;
    return m;
}

const std::size_t EXTENDED_BYTES = 10;  // an i386 extended-precision value
static_assert(sizeof(long double) >= EXTENDED_BYTES, "long double holds an extended value");

enum Tok_kind : std::uint32_t { T_FLOAT, T_NAME, T_INT, T_STRING, T_PUNCT, T_BAD };
// The words depend on the kind. A name has its symbol in w[0], punctuation its character. An
// integer has its low half in w[0] and its high half in w[1], the reverse of a NUMBER node. A
// string has its length plus one in w[0] and its pool position in w[1]. A float spreads ten bytes
// over w[0] to w[2].
struct Token {
    std::uint32_t w[4] = {0, 0, 0, 0};
    Tok_kind kind = T_BAD;
};
std::vector<Token> yTok;

// '%' is left out, although sasline.cpp accepts it in names, because data_word() needs it as a
// token of its own before r_plt32.
bool name_start(unsigned char c) { return std::isalpha(c) || c == '$' || c == '.' || c == '_'; }
bool name_char(unsigned char c) { return name_start(c) || std::isdigit(c); }
bool blank(char c) { return c == ' ' || c == '\t'; }

void add_int(std::uint64_t v)
{
    Token t;
    t.kind = T_INT;
    t.w[0] = static_cast<std::uint32_t>(v);
    t.w[1] = static_cast<std::uint32_t>(v >> 32);
    yTok.push_back(t);
}

void add_bad()
{
    Token t;
    t.kind = T_BAD;
    yTok.push_back(t);
}

// A floating constant after "0r"; false when its exponent has no digit.
bool scan_float(const char *&p)
{
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '.')
        for (++p; std::isdigit(static_cast<unsigned char>(*p));)
            ++p;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
    }
    long double value = 0;
    // sscanf gets a copy cut where the scan stopped, so it cannot read beyond the characters
    // accepted above.
    std::string text(start, p);
    std::sscanf(text.c_str(), "%Le", &value);
    Token t;
    t.kind = T_FLOAT;
    std::memcpy(t.w, &value, EXTENDED_BYTES);  // the rest of the value stays zero
    yTok.push_back(t);
    return true;
}

// A string after its opening quote; false when the line ends before the closing quote.
bool scan_string(const char *&p)
{
    static const std::string escapes = "b\bf\fn\nr\rt\tv\v";
    std::string bytes;
    bool closed = false;
    while (*p) {
        char c = *p++;
        if (c == '"') {
            closed = true;
            break;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (!*p)
            break;
        c = *p++;
        if (c >= '0' && c <= '7') {
            // At most three octal digits are taken and the value is cut to a byte: \101 gives 65,
            // while \777 gives 511 and then 255.
            int v = c - '0';
            for (int n = 0; n < 2 && *p >= '0' && *p <= '7'; ++n)
                v = v * 8 + (*p++ - '0');
            bytes += static_cast<char>(v & 0xff);
        } else {
            std::size_t e = escapes.find(c);
            bytes += e != std::string::npos && e % 2 == 0 ? escapes[e + 1] : c;
        }
    }
    Token t;
    t.kind = T_STRING;
    t.w[1] = yInstallArbStr(bytes.data(), bytes.size());
    // The length counts one byte more than the text, and section() takes it off again. An unclosed
    // string is pushed as well; yScan then adds a T_BAD after it.
    t.w[0] = static_cast<std::uint32_t>(bytes.size() + 1);
    yTok.push_back(t);
    return closed;
}

// Parse state.
std::size_t pos;
// Stays set until the next yParse clears it, so routines may carry on after an error without
// passing it up.
bool error;

int node(std::uint32_t op, std::uint32_t a = 0, std::uint32_t b = 0)
{
    yAst.push_back({a, b, op});
    return static_cast<int>(yAst.size() - 1);
}

int fail()
{
    // Moving pos to the end makes more() false, which ends the loop in list(). The ERROR node
    // gives the caller a valid index to link.
    error = true;
    pos = yTok.size();
    return node(ERROR);
}

bool more() { return pos < yTok.size(); }
bool punct(char c) { return more() && yTok[pos].kind == T_PUNCT && yTok[pos].w[0] == static_cast<unsigned char>(c); }
bool kind_is(Tok_kind k) { return more() && yTok[pos].kind == k; }

void expect(char c)
{
    if (punct(c))
        ++pos;
    else
        error = true;
}

int number_node(std::uint64_t v) { return node(NUMBER, static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)); }
std::uint64_t int_value(const Token &t) { return (static_cast<std::uint64_t>(t.w[1]) << 32) | t.w[0]; }

int name()
{
    if (!kind_is(T_NAME))
        return fail();
    return node(NAME, yTok[pos++].w[0]);
}

int string()
{
    if (!kind_is(T_STRING))
        return fail();
    const Token &t = yTok[pos++];
    return node(STRING, t.w[0], t.w[1]);
}

int number()
{
    // The scanner delivers '-' as a separate token, so the sign is applied here in two's
    // complement: -1 becomes 64 one bits.
    bool negative = punct('-');
    if (negative)
        ++pos;
    if (!kind_is(T_INT))
        return fail();
    std::uint64_t v = int_value(yTok[pos++]);
    return number_node(negative ? ~v + 1 : v);
}

int float_()
{
    if (!kind_is(T_FLOAT))
        return fail();
    long double ld = 0;
    std::memcpy(&ld, yTok[pos++].w, EXTENDED_BYTES);
    // The extended value is narrowed to a double for .double and .single alike. The node takes its
    // low half first, unlike a NUMBER.
    double d = static_cast<double>(ld);
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return node(FLOAT, static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
}

int long_float()
{
    if (!more())
        return fail();
    const Token &t = yTok[pos++];
    // A node has room for two words, so the token's four words are split over two leaves.
    int first = node(HALFLONGFLOAT, t.w[0], t.w[1]);
    int second = node(HALFLONGFLOAT, t.w[2], t.w[3]);
    return node(LONGFLOAT, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second));
}

// A sum of terms with at most one symbol counted positively and one negatively.
int expression()
{
    // These hold symbol numbers, with -1 for none. For a-b+4 the loop ends with plus = a, minus =
    // b and sum = 4, which gives ADRDIFF(PTR(a, 4), b).
    int plus = -1, minus = -1;
    std::uint64_t sum = 0;
    int sign = 1;
    for (;;) {
        // sign comes from the operator between terms, and a minus before the term itself flips it:
        // 5--3 adds 3 and gives 8.
        int s = sign;
        if (punct('+'))
            ++pos;
        else if (punct('-')) {
            s = -s;
            ++pos;
        }
        if (kind_is(T_NAME)) {
            int &slot = s > 0 ? plus : minus;
            if (slot >= 0)
                return fail();
            slot = static_cast<int>(yTok[pos].w[0]);
        } else if (kind_is(T_INT)) {
            std::uint64_t v = int_value(yTok[pos]);
            // Unsigned arithmetic wraps, so 2-5 ends as the 64-bit pattern of -3.
            sum += s > 0 ? v : ~v + 1;
        } else {
            return fail();
        }
        ++pos;
        if (punct('+'))
            sign = 1;
        else if (punct('-'))
            sign = -1;
        else
            break;
        ++pos;
    }
    if (minus >= 0 && plus < 0)
        return fail();
    int n = number_node(sum);
    if (plus < 0)
        return n;
    // A lone symbol still gets a PTR, with offset 0; data_word() relies on this when it tests for
    // PTR.
    int ptr = node(PTR, static_cast<std::uint32_t>(node(NAME, static_cast<std::uint32_t>(plus))), static_cast<std::uint32_t>(n));
    if (minus < 0)
        return ptr;
    return node(ADRDIFF, static_cast<std::uint32_t>(ptr), static_cast<std::uint32_t>(node(NAME, static_cast<std::uint32_t>(minus))));
}

int data_word()
{
    if (!punct('%'))
        return expression();
    ++pos;
    // count() comes first because operator[] would insert an entry of 0 for an unknown name, and 0
    // is a directive's number.
    if (!kind_is(T_NAME) || directive_of().count(static_cast<int>(yTok[pos].w[0])) == 0 ||
        directive_of()[static_cast<int>(yTok[pos].w[0])] != R_PLT32)
        return fail();
    ++pos;
    expect('(');
    int e = expression();
    expect(')');
    // Plain numbers and symbol differences are refused. A PTR is relabelled in place, so its index
    // and operands stay the same.
    if (yAst[e].op != PTR)
        return fail();
    yAst[e].op = PLTPTR;
    return e;
}

using Form = int (*)();

int combine(const std::vector<int> &items)
{
    // Chains to the right: 1,2,3 becomes COMMA(1, COMMA(2, 3)), and a single item is returned
    // without a COMMA. The list must not be empty.
    int r = items.back();
    for (std::size_t i = items.size() - 1; i-- > 0;)
        r = node(COMMA, static_cast<std::uint32_t>(items[i]), static_cast<std::uint32_t>(r));
    return r;
}

int list(Form x)
{
    std::vector<int> items = {x()};
    // The loop ends because each form passed in either takes a token or calls fail(), which moves
    // to the end.
    while (more()) {
        expect(',');
        items.push_back(x());
    }
    return combine(items);
}

int exactly(int n, Form x)
{
    std::vector<int> items = {x()};
    for (int i = 1; i < n; ++i) {
        expect(',');
        items.push_back(x());
    }
    return combine(items);
}

int expressions3() { return exactly(3, expression); }
int expressions4() { return exactly(4, expression); }

int unary(std::uint32_t op, Form x) { return node(op, static_cast<std::uint32_t>(x())); }

// NAME, then X after a comma.
int binary(std::uint32_t op, Form first, Form second)
{
    // Separate statements fix the order. Both forms advance pos, and C++ may evaluate the
    // arguments of one call in either order.
    int a = first();
    expect(',');
    int b = second();
    return node(op, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
}

// A section directive's name and optional flag string; the flags are added at once.
int section(std::uint32_t op)
{
    int n;
    if (kind_is(T_STRING)) {  // a quoted name, as the writers' text gives .pushsection
        const Token &t = yTok[pos++];
        n = node(NAME, static_cast<std::uint32_t>(ySeSymbol(ystring_pool().c_str() + t.w[1])));
    } else {
        n = name();
    }
    if (error || !more())
        return node(op, static_cast<std::uint32_t>(n));
    expect(',');
    int flags = string();
    if (error)
        return flags;
    std::string section_name = ysymbol_name(static_cast<int>(yAst[n].a));
    // Two section names are told apart here; the flags of others gather in the SecUnknown entry.
    // The flags are set during parsing, so they outlast the tree.
    int kind = section_name == ySecInfo[SecInit].name ? SecInit : section_name == ySecInfo[SecFini].name ? SecFini : SecUnknown;
    const Sd_cell &s = yAst[flags];
    // The stored length includes one extra byte, hence s.a - 1. The reference s stays valid
    // because the loop adds no nodes.
    for (char f : ystring_pool().substr(s.b, s.a - 1)) {
        switch (f) {
        case 'a':
            ySecInfo[kind].flags |= SecAlloc;
            break;
        case 'w':
            ySecInfo[kind].flags |= SecWrite;
            break;
        case 'x':
            ySecInfo[kind].flags |= SecExec;
            break;
        default:
            yFatal("Bad section flag: %c", f);
        }
    }
    pos = yTok.size();
    return node(op, static_cast<std::uint32_t>(n));
}

// A section named by the directive's own symbol (.bss, .data ...); the rest is ignored.
int section_of_directive()
{
    // statement() has already stepped over the directive, so its token is at pos - 1: .data
    // becomes SECTION over NAME .data.
    int n = node(NAME, yTok[pos - 1].w[0]);
    pos = yTok.size();
    return node(SECTION, static_cast<std::uint32_t>(n));
}

bool dot() { return kind_is(T_NAME) && std::strcmp(ysymbol_name(static_cast<int>(yTok[pos].w[0])), ".") == 0; }

int statement()
{
    if (!more())
        return node(EMPTY);
    if (!kind_is(T_NAME))
        return fail();
    auto it = directive_of().find(static_cast<int>(yTok[pos].w[0]));
    // The map also holds the relocation operators, and the range test keeps r_plt32 from starting
    // a statement.
    if (it == directive_of().end() || it->second >= DIRECTIVES)
        return fail();
    std::uint32_t op = it->second;
    ++pos;
    switch (op) {
    case ALIGN:
    case SKIP:
        return unary(op, number);
    case ASCII:
        return unary(op, [] { return list(string); });
    case BYTE:
    case HALF:
    case SAS_VALUE:
        return unary(op, [] { return list(number); });
    case CALL: {
        int n = name();
        int count;
        if (more()) {
            expect(',');
            count = number();
        } else {
            count = number_node(~std::uint64_t{0});
        }
        return node(CALL, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(count));
    }
    case COMM:
    case SAS_COMM: {
        // Both spellings end as COMM, with size and alignment under one COMMA. A missing alignment
        // is taken as 3.
        int n = name();
        expect(',');
        int size = number();
        int align;
        if (more()) {
            expect(',');
            align = number();
        } else {
            align = number_node(3);
        }
        return node(COMM, static_cast<std::uint32_t>(n),
                    static_cast<std::uint32_t>(node(COMMA, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(align))));
    }
    case DOUBLE:
    case SINGLE:
        return unary(op, [] { return list(float_); });
    case FILE_:
    case IDENT:
    case SEG:
        return unary(op, string);
    case GLOBAL:
    case LOCAL:
    case WEAK:
    case SAS_GLOBL:
        return unary(op, name);
    case LONG:
    case WORD:
        return unary(op, [] { return list(data_word); });
    case NOP:
    case POPSECTION:
        return node(op);
    case PUSHSECTION:
    case SECTION:
        return section(op);
    case QUAD:
        return unary(op, [] { return list(long_float); });
    case SIZE:
        return binary(op, name, number);
    case STABN:
        return binary(op, expression, expressions3);
    case STABS:
        return binary(op, string, expressions4);
    case TYPE: {
        int n = name();
        expect(',');
        expect('@');
        return node(op, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(name()));
    }
    case XSTABS:
        return binary(op, [] { return exactly(2, string); }, expressions4);
    case SAS_BSS:
    case SAS_DATA:
    case SAS_DATA1:
    case SAS_RODATA:
        return section_of_directive();
    case SAS_PREVIOUS:
        return node(EMPTY);
    case SAS_SET: {
        // The accepted form is .set .,.+N, which becomes SKIP N. A lone dot arrives as a name
        // token, because name_start() accepts it.
        if (!dot())
            return fail();
        ++pos;
        expect(',');
        if (!dot())
            return fail();
        ++pos;
        expect('+');
        return unary(SKIP, number);
    }
    case SAS_ZERO: {
        // The number goes in the second word, as ySasOperands reports, and what follows it is
        // ignored, so .zero 4,0 gives 4.
        int n = number();
        pos = yTok.size();
        return node(SAS_ZERO, 0, static_cast<std::uint32_t>(n));
    }
    default:
        return fail();
    }
}
}

namespace {
void intern_names(std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t op = from; op < to; ++op)
        directive_of()[ySeSymbol(op_names[op])] = op;
}
}  // namespace

void ySeOps()
{
    // Clearing drops the relocation names as well, so ySeOtherNames has to be called again
    // afterwards.
    directive_of().clear();
    intern_names(0, DIRECTIVES);
}

void ySeOtherNames() { intern_names(DIRECTIVES, sizeof op_names / sizeof op_names[0]); }

const char *ySasOpName(std::uint32_t op)
{
    if (op == COMM)
        return ".comm";
    if (op < SAS_BSS)
        return op_names[op];
    return op < NODE_OPS ? node_names[op - SAS_BSS] : "???";
}

// Code that walks a tree needs this to tell child indices from the words of a leaf, which are
// data.
Operands ySasOperands(std::uint32_t op)
{
    switch (op) {
    case ALIGN: case ASCII: case BYTE: case DOUBLE: case FILE_: case GLOBAL: case HALF: case IDENT: case LOCAL:
    case LONG: case PUSHSECTION: case QUAD: case SECTION: case SEG: case SINGLE:
    case SKIP: case WEAK: case WORD: case LABELDEF: case SAS_GLOBL: case SAS_VALUE:
        return Operands::First;
    case CALL: case COMM: case SIZE: case STABN: case STABS: case TYPE: case XSTABS: case ADRDIFF: case COMMA: case EQU:
    case LABELEDSTMT: case LONGFLOAT: case PLTPTR: case PTR: case RELPTR:
        return Operands::Two;
    case SAS_ZERO:
        return Operands::Second;
    case NOP: case POPSECTION: case EMPTY: case ERROR:
        return Operands::None;
    case FLOAT: case HALFLONGFLOAT: case NAME: case NUMBER: case STRING:
        return Operands::Leaf;
    default:
        return Operands::Unexpected;
    }
}

void yScan(const char *text, std::size_t)
{
    yTok.clear();
    for (const char *p = text;;) {
        while (blank(*p))
            ++p;
        if (!*p || *p == '!')
            return;
        // The order of the tests matters: 0x and 0r come before a plain leading 0, which means
        // octal, and that comes before decimal.
        auto c = static_cast<unsigned char>(*p);
        if (name_start(c)) {
            const char *start = p;
            while (name_char(static_cast<unsigned char>(*p)))
                ++p;
            Token t;
            t.kind = T_NAME;
            t.w[0] = static_cast<std::uint32_t>(ySeSymbol(std::string(start, p).c_str()));
            yTok.push_back(t);
        } else if (c == '0' && p[1] == 'x') {
            std::uint64_t v = 0;
            // Or-ing 0x20 turns an upper-case digit into lower case: F becomes f, and f - a + 10
            // is 15. A value too large for 64 bits wraps.
            for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
                v = v * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10);
            add_int(v);
        } else if (c == '0' && p[1] == 'r') {
            p += 2;
            if (!scan_float(p)) {
                add_bad();
                return;
            }
        } else if (c == '0') {
            std::uint64_t v = 0;
            for (++p; *p >= '0' && *p <= '7'; ++p)
                v = v * 8 + static_cast<std::uint64_t>(*p - '0');
            add_int(v);
        } else if (std::isdigit(c)) {
            std::uint64_t v = 0;
            for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
                v = v * 10 + static_cast<std::uint64_t>(*p - '0');
            add_int(v);
        } else if (c == '"') {
            ++p;
            if (!scan_string(p)) {
                add_bad();
                return;
            }
        } else {
            Token t;
            t.kind = T_PUNCT;
            t.w[0] = c;
            yTok.push_back(t);
            ++p;
        }
    }
}

int yParse()
{
    yAst.clear();
    pos = 0;
    error = false;
    int root;
    // The second token decides before the first is looked up, so even a directive's name can be a
    // label. One label is taken per line; the rest must be a statement or nothing.
    if (yTok.size() >= 2 && yTok[0].kind == T_NAME && yTok[1].kind == T_PUNCT && yTok[1].w[0] == ':') {
        int label = node(LABELDEF, static_cast<std::uint32_t>(node(NAME, yTok[0].w[0])));
        pos = 2;
        int stmt = statement();
        if (more())
            error = true;
        root = node(LABELEDSTMT, static_cast<std::uint32_t>(label), static_cast<std::uint32_t>(stmt));
    } else if (yTok.size() >= 2 && yTok[0].kind == T_NAME && yTok[1].kind == T_PUNCT && yTok[1].w[0] == '=') {
        int a = node(NAME, yTok[0].w[0]);
        pos = 2;
        int b = name();
        if (more())
            error = true;
        root = node(EQU, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
    } else {
        root = statement();
        if (more())
            error = true;
    }
    // On error a new ERROR node is the root, and the partial nodes stay in yAst without being
    // linked to it.
    return error ? node(ERROR) : root;
}

bool ySectText(const char *text, std::size_t length)
{
    yScan(text, length);
    int root = yParse();
    // The op is tested first, because the first word of other nodes need not be the index of a
    // NAME.
    return yAst[root].op == SECTION &&
           std::strcmp(ysymbol_name(static_cast<int>(yAst[yAst[root].a].a)), ySecInfo[SecText].name) == 0;
}
