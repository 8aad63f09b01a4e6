/*
 * Splits assembler source into tokens for the parser, one per call of yylex_as, with the token's
 * value left in yylval. lex_start must come first, since it sets the input and fills the character
 * table. A few flags carry the context between calls: whether the statement already has its
 * mnemonic decides if a word is looked up as an instruction or a symbol, and special287 sends
 * digits to the floating-point reader. Characters read too far go back through a small stack, and
 * tokens leave through token() or end_of_line(), which keep these flags up to date.
 */
#include "lex.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "asdiag.h"
#include "browse.h"
#include "cb_enter.h"
#include "gram.h"
#include "instab.h"
#include "listing.h"
#include "options.h"
#include "sect.h"
#include "sym.h"

namespace {
constexpr std::size_t yytext_init = 10240;

std::FILE *input = nullptr;
// Two places are needed: in "1b2" number() looks past the b, puts back the 2 and then the b.
// Stored as int, so EOF can be put back too.
int pushed[2];
int npushed = 0;
std::size_t yytext_size = yytext_init;  // identifiers, registers and comments must fit
// Tokens point at these strings, and a deque leaves its elements in place as more are added at the
// end.
std::deque<std::string> string_pool;    // texts of STR tokens; kept for the run

bool was_NL = true;           // at the start of a line
bool stmt_has_mnemonic = false;
// Counting the newline late lets messages raised while the parser handles NL still name the line
// that has just ended.
bool pending_nl = false;      // the line counts once the next token is asked for
bool line_has_tokens = false;
int special287 = 0;           // floating-constant mode: the data pseudo-op's class, or 0

inline int nextchar()
{
    if (npushed)
        return pushed[--npushed];
    if (!cb_flag)  // no browser protocol to follow
        return getc_unlocked(input);
    return cb_as_cpp_protocol(input);
}

inline void unnextchar(int c)
{
    if (npushed == 2)
        aerror("SYSTEM ERROR in unnextchar");
    pushed[npushed++] = c;
}

// Character classes, taken from <cctype> when an input starts (so under the locale of the run).
enum : unsigned char { CC_ALNUM = 1, CC_DIGIT = 2, CC_IDSTART = 4, CC_IDCHAR = 8, CC_OPERATOR = 16 };
unsigned char char_classes[256];

void fill_char_classes()
{
    for (int c = 0; c < 256; ++c) {
        unsigned char k = 0;
        if (std::isalnum(c))
            k |= CC_ALNUM | CC_IDCHAR;
        if (std::isdigit(c))
            k |= CC_DIGIT;
        if (std::isalpha(c) || c == '.' || c == '_')
            k |= CC_IDSTART;
        if (c == '.' || c == '_' || c == '$' || c == '%')
            k |= CC_IDCHAR;
        // The zero test is needed because strchr would match the terminating null of the list.
        if (c != 0 && std::strchr("!#$&'()+,-:?[]|*^=`", c))
            k |= CC_OPERATOR;
        char_classes[c] = k;
    }
}

// As unsigned, EOF becomes a huge number and fails the range test instead of indexing before the
// table.
bool in_class(int c, unsigned char k) { return static_cast<unsigned>(c) < 256 && (char_classes[c] & k); }

bool blank(int c) { return c == ' ' || c == '\t'; }
bool ident_start(int c) { return in_class(c, CC_IDSTART); }
bool ident_char(int c) { return in_class(c, CC_IDCHAR); }
bool digit(int c) { return in_class(c, CC_DIGIT); }

int skip_blanks()
{
    int c;
    while (blank(c = nextchar()))
        ;
    // The first character that is not blank has been consumed; the caller must use it or put it
    // back.
    return c;
}

// The rest of the line, without its newline (which stays to be read).
std::string rest_of_line()
{
    std::string text;
    int c;
    while ((c = nextchar()) != '\n' && c != EOF)
        text += static_cast<char>(c);
    unnextchar(c);
    return text;
}

bool read_decimal(const std::string &t, std::size_t &i, unsigned long &n)
{
    std::size_t start = i;
    n = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        n = n * 10 + static_cast<unsigned long>(t[i++] - '0');
    // False when no digit was found; otherwise the index rests on the first character after the
    // number.
    return i > start;
}

bool read_quoted(const std::string &t, std::size_t &i, std::string &name)
{
    if (i >= t.size() || t[i] != '"')
        return false;
    // The index moves only on success, so a missing closing quote leaves the caller's position
    // unchanged.
    std::size_t close = t.find('"', i + 1);
    if (close == std::string::npos)
        return false;
    name = t.substr(i + 1, close - i - 1);
    i = close + 1;
    return true;
}

// "# 12 "file" 1", as the C preprocessor writes it.
void cpp_marker(const std::string &t)
{
    std::size_t i = 0;
    unsigned long n;
    std::string name;
    // The text starts after the "#", so it must begin with a space. After the name either nothing
    // follows or a space and something more; of that only the first number is read as the flag.
    if (!(i < t.size() && t[i++] == ' ' && read_decimal(t, i, n) && i < t.size() && t[i++] == ' ' &&
          read_quoted(t, i, name) && (i == t.size() || (t[i] == ' ' && i + 1 < t.size())))) {
        werror("Error in the # lineno from preprocessor");
        return;
    }
    unsigned long flag = 0;
    if (i < t.size())
        ++i, read_decimal(t, i, flag);
    input_filename = name;
    input_is_stdin = false;
    // One less than the marker says, because the newline that ends the marker still adds 1: "# 12"
    // sets 11 and the next line is 12.
    line = static_cast<std::uint32_t>(n - 1);
    list_file_start(name);
    browse_line_marker(name, static_cast<int>(flag));
}

// "# [line] 20 ["file"]" in a source that was not preprocessed; anything else is a comment.
void plain_marker(std::string t)
{
    std::size_t i = 0;
    while (i < t.size() && blank(t[i]))
        ++i;
    if (t.compare(i, 4, "line") == 0) {
        i += 4;
        while (i < t.size() && blank(t[i]))
            ++i;
    }
    unsigned long n;
    // A blank must follow the number, so "# 20" with nothing after it counts as a comment.
    if (!read_decimal(t, i, n) || i >= t.size() || !blank(t[i]))
        return;
    while (i < t.size() && blank(t[i]))
        ++i;
    std::string name;
    unsigned long flag = 0;
    if (read_quoted(t, i, name)) {
        input_filename = name;
        input_is_stdin = false;
        while (i < t.size() && blank(t[i]))
            ++i;
        read_decimal(t, i, flag);
    }
    line = static_cast<std::uint32_t>(n - 1);
    if (!name.empty())
        browse_line_marker(name, static_cast<int>(flag));
}

void end_statement()
{
    // The next word is again a candidate mnemonic, and numbers are read as integers until another
    // floating data pseudo-op appears.
    stmt_has_mnemonic = false;
    special287 = 0;
}

int token(int t, const std::string &text = std::string())
{
    was_NL = false;
    line_has_tokens = true;
    put_to_disfile(t, text);
    return t;
}

int end_of_line()
{
    // was_NL is not set here; that happens with the line count at the next call of yylex_as.
    end_statement();
    line_has_tokens = false;
    put_to_disfile(NL, std::string());
    return NL;
}

int lex_error(const char *text)
{
    // With a null text the LEXERR token is returned without a message from here.
    if (text)
        yyerror(text);
    stmt_has_mnemonic = true;  // the rest of the statement is not looked up again
    return token(LEXERR);
}

int name_token(const std::string &name)
{
    yylval.sym = lookup(name, true);
    return token(NAME, name);
}

int identifier(int c)
{
    std::string text(1, static_cast<char>(c));
    while (ident_char(c = nextchar())) {
        text += static_cast<char>(c);
        if (text.size() >= yytext_size)
            aerror("IDENT too long");
    }
    // Blanks are skipped to see whether ":" or "=" follows; they are dropped, and only the
    // character after them is put back.
    if (blank(c))
        c = skip_blanks();
    unnextchar(c);
    // A word before ":" or "=" is a symbol even if it is spelled like an instruction. A label
    // leaves stmt_has_mnemonic unset, so the word after it is still looked up.
    if (c == ':' || c == '=' || stmt_has_mnemonic) {
        browse_symbol(text, c == ':' || c == '=' ? cb_orrel_as_decl_symbol : cb_orrel_as_ref_symbol);
        // What follows "=" is an expression, so its names must be taken as symbols.
        if (c == '=')
            stmt_has_mnemonic = true;
        return name_token(text);
    }
    const instr *e = instlookup(text.c_str());
    // A kind of 0 marks no valid entry, such as the all-zero record that ends the table.
    if (!e || !e->kind)
        return lex_error("Illegal mnemonic");
    browse_symbol(text, text[0] == '.' ? cb_orrel_as_ref_other_pseudo_op : cb_orrel_as_instruction);
    stmt_has_mnemonic = true;
    if (e->cls == CLASS_FLOAT || e->cls == CLASS_DOUBLE || e->cls == CLASS_EXT || e->cls == CLASS_BCD)
        special287 = e->cls;
    yylval.ins = e;
    return token(class_token(e->cls), text);
}

int digit_value(int c, int base)
{
    // 99 lies above every base used here, so a character that is no digit gives -1, as does a
    // digit too large for the base.
    int v = digit(c) ? c - '0' : std::isxdigit(c) ? std::tolower(c) - 'a' + 10 : 99;
    return v < base ? v : -1;
}

int number(int first)
{
    int c = nextchar();
    if (c == 'b' || c == 'f') {
        int after = nextchar();
        unnextchar(after);
        // "1b" and "1f" refer to a numeric label only if no letter or digit follows; "0b101"
        // therefore goes on as a binary number.
        if (!std::isalnum(after)) {
            browse_symbol({static_cast<char>(first), static_cast<char>(c)}, cb_orrel_as_ref_symbol);
            return name_token(numlabel_ref(first - '0', static_cast<char>(c)));
        }
    }
    if (blank(c))
        c = skip_blanks();
    // A digit and a colon before any mnemonic define a numeric label. The colon is put back for
    // the parser.
    if (c == ':' && !stmt_has_mnemonic) {
        unnextchar(c);
        browse_symbol(std::string(1, static_cast<char>(first)), cb_orrel_as_decl_symbol);
        return name_token(numlabel_define(first - '0'));
    }
    int base = 10;
    std::uint32_t value = static_cast<std::uint32_t>(first - '0');
    if (first == '0') {
        if (c == 'b' || c == 'B' || c == 'x' || c == 'X') {
            base = (c == 'x' || c == 'X') ? 16 : 2;
            c = nextchar();
        } else {
            base = 8;
        }
    }
    // The first digit is already in the value, and a leading 0 selects octal: 017 gives 1, then
    // 15. Arithmetic wraps at 32 bits, so 0xFFFFFFFF ends up as -1.
    for (int d; (d = digit_value(c, base)) >= 0; c = nextchar())
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    unnextchar(c);
    yylval.num = static_cast<std::int32_t>(value);
    return token(NUMBER);
}

bool float_char(int c) { return std::isxdigit(c) || c == '+' || c == '-' || c == '.' || c == 'x' || c == 'X'; }

int float_constant(int c)
{
    std::string text;
    // Only gathers characters that may occur in a constant, hexadecimal digits and signs among
    // them; conv287 decides whether the whole is valid.
    for (; float_char(c); c = nextchar()) {
        text += static_cast<char>(c);
        if (text.size() >= yytext_size)
            aerror("Constant too long");
    }
    unnextchar(c);
    flt_kind kind = special287 == CLASS_FLOAT ? FK_FLOAT : special287 == CLASS_DOUBLE ? FK_DOUBLE
                    : special287 == CLASS_EXT                            ? FK_EXT
                                                                         : FK_BCD;
    if (!conv287(kind, text, yylval.flt))
        return lex_error("conv287 errored");
    return token(FLTNUM, text);
}

int register_name()
{
    std::string text;
    int c;
    while (in_class(c = nextchar(), CC_ALNUM)) {
        text += static_cast<char>(c);
        if (text.size() >= yytext_size)
            aerror("Register too long");
    }
    unnextchar(c);
    const instr *e = instlookup(text.c_str());
    // Registers share the table with instructions, so a hit must also belong to the register
    // family; "%" followed by a mnemonic is refused.
    if (!e || !is_register(*e))
        return lex_error("Illegal register");
    if (browsing_symbols())
        browse_symbol("%" + text, cb_orrel_as_register);
    yylval.ins = e;
    return token(class_token(e->cls), text);
}

int string_literal()
{
    std::string text;
    for (int c; (c = nextchar()) != '"';) {
        // The backslash is kept and the next character is added without testing it as a quote, so
        // \" does not end the string. Escapes are not decoded here.
        if (c == '\\') {
            text += static_cast<char>(c);
            c = nextchar();
        }
        if (c == '\n' || c == EOF) {
            // The newline or end of input is put back, so the line is still ended and counted in
            // the usual way.
            unnextchar(c);
            return lex_error("Unterminated string");
        }
        text += static_cast<char>(c);
        if (text.size() >= yytext_size)
            yytext_size = 2 * text.size() + 2;
    }
    if (browsing_symbols())
        browse_symbol("\"" + text + "\"", cb_orrel_as_string);
    string_pool.push_back(std::move(text));
    yylval.str = &string_pool.back();
    return token(STR, string_pool.back());
}

// <s>, <o>, <h>constant, <l>constant and <<.
int angle()
{
    int c = nextchar();
    if (c == '<')
        return token(LSH);
    if (c != 's' && c != 'o' && c != 'h' && c != 'l')
        return lex_error("Illegal character after '<'");
    if (nextchar() != '>')
        return lex_error("Missing '>'");
    browse_symbol({'<', static_cast<char>(c), '>'}, cb_orrel_as_special_op);
    if (c == 's' || c == 'o')
        return token(c == 's' ? SEGPART : OFFPART);
    std::string text;
    int d = skip_blanks();
    for (; std::isdigit(d) || d == '+' || d == '-' || d == '.' || d == 'e' || d == 'E'; d = nextchar()) {
        text += static_cast<char>(d);
        if (text.size() >= yytext_size)
            aerror("Floating point number too long");
    }
    unnextchar(d);
    std::uint32_t bits;
    if (!single_encoding(text, bits))
        return lex_error("conv287 errored");
    // For 6.5, encoded as 0x40D00000, <h> gives 0x40D0 and <l> gives 0.
    yylval.num = static_cast<std::int32_t>(c == 'h' ? bits >> 16 : bits & 0xFFFF);
    return token(NUMBER);
}

struct at_word {
    const char *word;
    int tok;
    std::int32_t value;
};
// The comparison is exact, so case matters; REL is accepted in both spellings through two rows.
const at_word at_words[] = {
    {"object", SYMTYPE, TY_OBJECT}, {"function", SYMTYPE, TY_FUNC}, {"no_type", SYMTYPE, TY_NONE},
    {"progbits", SECTYPE, 1}, {"nobits", SECTYPE, 8}, {"symtab", SECTYPE, 2}, {"strtab", SECTYPE, 3},
    {"note", SECTYPE, 7}, {"comdat", SECTYPE, 0x6ffffffb},
    {"GOT", RELOC, RK_GOT}, {"GOTOFF", RELOC, RK_GOTOFF}, {"PLT", RELOC, RK_PLT},
    {"REL", RELOC, RK_REL}, {"rel", RELOC, RK_REL},
};

int at_keyword()
{
    std::string word;
    int c;
    while (std::isalnum(c = nextchar()) || c == '_')
        word += static_cast<char>(c);
    unnextchar(c);
    if (browsing_symbols())
        browse_symbol("@" + word, cb_orrel_as_special_op);
    for (const auto &w : at_words)
        if (word == w.word) {
            yylval.num = w.value;
            return token(w.tok, word);
        }
    // A word that is no keyword can only be a section type given as a number. Words starting with
    // a to f pass this test but fail at their first digit below.
    if (word.empty() || !std::isxdigit(static_cast<unsigned char>(word[0])))
        return lex_error("illegal use of @");
    int base = word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 16
               : word[0] == '0'                                                      ? 8
                                                                                     : 10;
    std::size_t start = base == 16 ? 2 : 0;
    // "@0x" with no digits after the prefix.
    if (start == word.size())
        return lex_error(nullptr);
    unsigned long long v = 0;
    for (std::size_t i = start; i < word.size(); ++i) {
        int d = digit_value(static_cast<unsigned char>(word[i]), base);
        if (d < 0)
            return lex_error(nullptr);
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after each digit, so the 64-bit sum never gets near its own limit.
        if (v > 0xFFFFFFFFull)
            return lex_error("value out of range");
    }
    yylval.num = static_cast<std::int32_t>(v);
    return token(SECTYPE, std::to_string(v));
}

// Skips a { ... } block; end of input inside it is an error.
bool skip_block()
{
    std::uint32_t brace_line = line;
    // Blocks do not nest; the first closing brace ends the skipping.
    for (int c; (c = nextchar()) != '}';) {
        if (c == EOF) {
            std::fprintf(stderr, "LEFT BRACE character is not closed from line %d\n", static_cast<int>(brace_line));
            unnextchar(c);
            return false;
        }
        if (c == '\n')
            ++line;
    }
    return true;
}

}

void lex_start(std::FILE *in)
{
    fill_char_classes();
    input = in;
    npushed = 0;
    was_NL = true;
    pending_nl = false;
    line_has_tokens = false;
    end_statement();
}

int yylex_as()
{
    // The newline returned by the previous call takes effect now: the line is counted and a "#"
    // may again start a marker.
    if (pending_nl) {
        pending_nl = false;
        ++line;
        was_NL = true;
        note_line();
    }
    for (;;) {
        int c = nextchar();
        switch (c) {
        case EOF:
            unnextchar(c);
            // A last line without a newline still gets its NL token. EOF was put back, so the next
            // call finds it again and returns 0.
            if (line_has_tokens)
                return end_of_line();
            return 0;
        case ' ':
        case '\t': continue;
        case '\n':
            pending_nl = true;
            return end_of_line();
        case ';':
            // Ends the statement but not the line, so a new mnemonic may follow on the same line.
            end_statement();
            return token(';');
        case '/': list_comment(rest_of_line()); continue;
        case '#':
            // After a token on the line "#" is an ordinary operator; before one it starts a marker
            // or comment that runs to the end of the line.
            if (!was_NL)
                return token('#');
            {
                std::string text = rest_of_line();
                if (report_actual_line_number)
                    continue;
                if (run_cpp)
                    cpp_marker(text);
                else
                    plain_marker(text);
            }
            continue;
        case '"': return string_literal();
        case '%': return register_name();
        case '@': return at_keyword();
        case '<': return angle();
        case '>':
            if ((c = nextchar()) == '>')
                return token(RSH);
            unnextchar(c);
            return lex_error(nullptr);
        case '\\':
            // A bare "/" starts a comment and a bare "%" a register, so these operators are
            // written with a backslash.
            switch (c = nextchar()) {
            case '/': return token(DIV);
            case '*': return token(MUL);
            case '%': return token(MOD);
            default: unnextchar(c); return lex_error(nullptr);
            }
        case '{':
            if (!skip_block())
                return lex_error(nullptr);
            continue;
        case '}': return lex_error("illegal usage of RIGHT BRACE character");
        default: break;
        }
        // Must come before the identifier test, since "." can also start a name. A leading sign is
        // not taken here: "-1.5" gives "-" and then FLTNUM.
        if (special287 && (digit(c) || c == '.'))
            return float_constant(c);
        if (ident_start(c))
            return identifier(c);
        if (digit(c))
            return number(c);
        if (in_class(c, CC_OPERATOR))
            return token(c);
        return lex_error("illegal character");
    }
}

void lexcleanup()
{
    yytext_size = yytext_init;
    // Invalidates the string pointers handed out with STR tokens, so it may run only when the
    // parser no longer uses them.
    string_pool.clear();
}
