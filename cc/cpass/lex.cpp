// Lexer: walks the preprocessor's token lists and hands parser tokens to yyparse.
#include "lex.h"

#include <array>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "cb_enter.h"
#include "cb_expr.h"
#include "codegen/sd.h"
#include "cpass_msgs.h"
#include "driver.h"
#include "decl.h"
#include "err.h"
#include "leaves.h"
#include "mpass/escape.h"
#include "mpass/mpass.h"
#include "mpass/token.h"
#include "options.h"
#include "sym.h"
#include "trees.h"

// Set by classify and yylex, cleared by take when the next token is fetched, and saved and
// restored around a directive.
int lx_getcur = 0;
long db_curline = 0;
int cb_focus_lineno = 0;

namespace {
// Language modes.
bool mode_xt() { return version == 1; }
bool mode_xc() { return version == 6; }
bool mode_xs() { return version == 9; }
// A bit test, not a comparison like its neighbours: version 1 and version 9 both pass, version 6
// does not.
bool mode_transition() { return version & 1; }

// Keyword table: the slot of a word is assoc[first] + assoc[last] + length.
constexpr int keyword_slots = 46;
// WARN_DONE must stay distinct from WARN_NONE: lx_keylook skips mode_keyword only for WARN_NONE,
// so a word that has already warned still has its mode checked.
enum Warn : int { WARN_NONE = 0, WARN_PENDING = 1, WARN_DONE = 2 };
struct Keyword {
    const char *name;
    int token;
    int value;
    int warning;  // Warn
};
// Position is meaning here: "else" sits in slot 6 because assoc('e') + assoc('e') + 4 = 1 + 1 + 4.
// A word added, removed or moved needs its slot checked again. The table is not const because
// mode_keyword updates the warning state.
Keyword keywords[keyword_slots] = {
    {}, {}, {}, {}, {}, {},
    {"else", T_ELSE, 0, WARN_NONE},          {"enum", T_ENUM, 4, WARN_NONE},
    {"double", T_TYPE, 3, WARN_NONE},        {"asm", T_ASM, 24, WARN_PENDING},
    {"while", T_WHILE, 0, WARN_NONE},        {"default", T_DEFAULT, 0, WARN_NONE},
    {"signed", T_TYPE, 10, WARN_PENDING},    {"short", T_TYPE, 9, WARN_NONE},
    {"struct", T_STRUCT, 11, WARN_NONE},     {"case", T_CASE, 0, WARN_NONE},
    {"void", T_TYPE, 14, WARN_NONE},         {"extern", T_CLASS, 20, WARN_NONE},
    {"const", T_TYPE, 2, WARN_PENDING},      {"continue", T_CONTINUE, 0, WARN_NONE},
    {"volatile", T_TYPE, 15, WARN_PENDING},  {"static", T_CLASS, 22, WARN_NONE},
    {},                                      {"float", T_TYPE, 5, WARN_NONE},
    {"do", T_DO, 0, WARN_NONE},              {"typedef", T_CLASS, 23, WARN_NONE},
    {"sizeof", T_SIZEOF, 0, WARN_NONE},      {"int", T_TYPE, 6, WARN_NONE},
    {},                                      {"auto", T_CLASS, 19, WARN_NONE},
    {"unsigned", T_TYPE, 13, WARN_NONE},     {"char", T_TYPE, 1, WARN_NONE},
    {"switch", T_SWITCH, 0, WARN_NONE},      {"return", T_RETURN, 0, WARN_NONE},
    {"long", T_TYPE, 7, WARN_NONE},          {"for", T_FOR, 0, WARN_NONE},
    {"union", T_STRUCT, 12, WARN_NONE},      {"goto", T_GOTO, 0, WARN_NONE},
    {"if", T_IF, 0, WARN_NONE},              {"break", T_BREAK, 0, WARN_NONE},
    {"__asm", T_ASM, 24, WARN_PENDING},      {},
    {"register", T_CLASS, 21, WARN_NONE},    {}, {},
    {"_Restrict", T_TYPE, 18, WARN_PENDING},
};

// The length of each slot's word, 0 for an empty slot: a text of another length is no keyword.
const std::array<std::size_t, keyword_slots> keyword_lengths = [] {
    std::array<std::size_t, keyword_slots> lengths{};
    for (int i = 0; i < keyword_slots; ++i)
        lengths[i] = keywords[i].name ? std::strlen(keywords[i].name) : 0;
    return lengths;
}();

// These values and the order of the keywords table depend on each other: changing one moves every
// keyword that begins or ends with that letter.
int assoc(unsigned char c)
{
    switch (c) {
    case '_': return 33;
    case 'a': return 4;
    case 'b': case 'h': case 'i': case 'o': case 'u': return 21;
    case 'c': case 'n': return 10;
    case 'd': case 'e': return 1;
    case 'f': return 15;
    case 'g': return 12;
    case 'k': return 13;
    case 'l': return 18;
    case 'm': return 2;
    case 'r': return 17;
    case 's': return 5;
    case 't': return 3;
    case 'v': return 11;
    case 'w': return 4;
    // Other characters count as 0 and can still hit a used slot: "Cost" gives 0 + 3 + 4 = 7, the
    // slot of "enum", with the same length, so only the comparison in lx_keyslot turns it away.
    default: return 0;
    }
}

// Warns once for a mode-dependent keyword; true when the word is a keyword in this mode.
bool mode_keyword(Keyword &k)
{
    // The state lives in the table entry, so each word warns at most once in a run, however often
    // it occurs.
    auto once = [&k](int n) {
        if (k.warning == WARN_PENDING) {
            k.warning = WARN_DONE;
            ac_werr(n, 0, k.name);
        }
    };
    auto is = [&k](const char *name) { return std::strcmp(k.name, name) == 0; };
    if (is("asm"))
        return !mode_xc();
    // A keyword in every version but 9; version 6 accepts it too, but with a warning.
    if (is("__asm")) {
        if (mode_xc())
            once(E_ASM_IS_AN_EXTENSION_OF_ANSI);
        return !mode_xs();
    }
    if (is("_Restrict")) {
        if (version == 1 || version == 2)
            return true;
        // In other versions the word warns once and is then handled as an ordinary name.
        once(E_KEYWORD_FOR_XA_AND_XT);
        return false;
    }
    if (mode_xs()) {  // const, signed, volatile
        once(E_KEYWORD_IN_ANSI);
        return false;
    }
    return true;
}

// The token lists of the preprocessor.
tk_token *current = nullptr;  // next token of the current list
// Also set by lx_s_sharp, so that peek stops at the end of a directive's list and does not ask for
// a new one.
bool at_end = false;
std::string error_text = "<EOF>";
bool error_is_name = false;
// The last token taken: its text becomes the error text when asked for or before its list is freed.
const tk_token *last_taken = nullptr;

// The directive token mode: the lexer reads a directive's own list; constants and strings get
// their token code alone and other tokens draw no message.
bool in_directive = false;
// What a directive must not disturb in the main token stream. There is one copy only, so
// directives cannot nest. The current list is not kept, because lx_s_sharp requires it to be used
// up.
struct Main_state {
    bool at_end;
    int getcur;
    std::string error_text;
    bool error_is_name;
} main_state;
tk_token *directive_token = nullptr;  // the directive's current token

// Copying is put off until the text is needed, which spares a string copy per token. Clearing
// last_taken makes a second call harmless and keeps the copied text.
void keep_error_text()
{
    if (!last_taken)
        return;
    error_text.assign(last_taken->text, static_cast<std::size_t>(last_taken->length));
    last_taken = nullptr;
}

void trace_line(const tk_token *list)
{
    for (const tk_token *t = list; t; t = t->next)
        std::fwrite(t->text, 1, static_cast<std::size_t>(t->length), stderr);
    if (list && list->line % 20 == 0) {
        elineno = static_cast<int>(list->line);
        er_markline();
    }
}

// The next list's first token that is not white space; null at the end of the input.
__attribute__((noinline)) tk_token *next_list()
{
    for (;;) {
        // Must come before lx_gettokens: last_taken points into the old list, which may be gone
        // afterwards.
        keep_error_text();
        current = lx_gettokens();
        if (!current) {
            at_end = true;
            // No token is left to supply a line, so messages at the end of the input use the
            // reader's own line.
            elineno = static_cast<int>(bf_curline());
            return nullptr;
        }
        if (s1debug)
            trace_line(current);
        // A list of nothing but white space leaves current null, and the loop goes on to the next
        // list.
        while (current && tk_isws(current))
            current = current->next;
        if (current)
            return current;
    }
}

// The next token that is not white space, without taking it; null at the end of the input.
// Most tokens come from the current list, found inline; a new list is read out of line.
inline tk_token *peek()
{
    // The skipped white space is gone for good, but the token found stays in current, so repeated
    // calls return the same one. A call may read a new list, after which tokens of the old list
    // must no longer be used.
    while (current && tk_isws(current))
        current = current->next;
    if (current || at_end)
        return current;
    return next_list();
}

// The one place where a token is consumed, for the main input and for directives alike. It moves
// the message line and the error token along with it.
inline tk_token *take()
{
    tk_token *t = peek();
    if (!t)
        return nullptr;
    current = t->next;
    // The first token fetched after a statement boundary records the line, and the flag is cleared
    // so that later tokens of the statement leave db_curline alone.
    if (lx_getcur) {
        lx_getcur = 0;
        db_curline = bf_curline();
    }
    elineno = static_cast<int>(t->line);
    last_taken = t;
    error_is_name = t->kind == tk_id;
    return t;
}

void report_escape(int n, unsigned arg)
{
    // This message gets its argument as a character; the others get it as a number.
    if (n == E_DUBIOUS_ESCAPE_CHAR)
        ac_werr(n, 0, static_cast<char>(arg));
    else
        ac_werr(n, 0, arg);
}

// The escape after a backslash at P (P < END); advances P.
std::uint32_t escape(const char *&p, const char *end)
{
    // The initializer is positional, so its order must follow the fields of Escape_rules. The
    // first value is the letter 'a' in version 9 and 7, the ASCII alert character, elsewhere.
    const Escape_rules rules = {mode_xs() ? std::uint32_t{'a'} : 7u,
                                transition_flag && mode_transition(), transition_flag && mode_xt(),
                                !mode_xt(), report_escape};
    return tk_escape(p, end, rules);
}

// The byte order is fixed and does not depend on the host: 0x41 becomes 00 00 00 41. lx_mbtowc
// reads it back.
void put_wide(std::string &out, std::uint32_t c)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((c >> shift) & 0xff);
}

// A literal's text without its L and quotes.
void literal_body(const tk_token *t, const char **body, std::size_t *length, bool *wide)
{
    // The body points into the token's text and is not terminated. For L"ab", length 5, the L is
    // dropped, n becomes 4 and the body is the 2 characters between the quotes.
    const char *p = t->text;
    std::size_t n = static_cast<std::size_t>(t->length);
    *wide = n > 0 && *p == 'L';
    if (*wide) {
        ++p;
        --n;
    }
    *body = p + 1;
    *length = n >= 2 ? n - 2 : 0;
}

int char_constant(const tk_token *t)
{
    const char *body;
    std::size_t length;
    bool wide;
    literal_body(t, &body, &length, &wide);
    std::string bytes;
    std::size_t count = doescape(bytes, body, length, wide);
    // An empty constant draws the message but still yields a leaf, so the parser goes on with a
    // T_CCON.
    if (count == 0)
        ac_uerr(E_EMPTY_CHAR_CONSTANT, 0);
    // The count is in characters, not bytes: L'ab' passes 2 with eight bytes of data.
    yylval.node = tr_ccon(bytes.data(), count, wide);
    return T_CCON;
}

// Each string literal token is entered once.
void enter_string(tk_token *t) { cb_enter_token(t, 198); }

int string_literal(tk_token *first)
{
    enter_string(first);
    const char *body;
    std::size_t length;
    bool wide;
    literal_body(first, &body, &length, &wide);
    std::string bytes;
    // The first body is decoded before the loop peeks, since peek may read a new list and the text
    // of this token would then be out of reach.
    doescape(bytes, body, length, wide);
    // Adjacent literals are joined even across lists, because peek reads on when the current one
    // is used up.
    while (tk_token *next = peek()) {
        if (next->kind != tk_string && next->kind != tk_wstring)
            break;
        take();
        enter_string(next);
        bool next_wide;
        literal_body(next, &body, &length, &next_wide);
        // The first literal decides the width of the whole. L"a" "b" only warns and "b" is widened
        // to four bytes; "a" L"b" is an error, and the second body is decoded as plain bytes.
        if (next_wide != wide) {
            if (wide)
                ac_werr(E_CANT_CONCAT_WIDE_REG_STRINGS, 0);
            else
                ac_uerr(E_CANT_CONCAT_WIDE_REG_STRINGS, 0);
        }
        // Each body is decoded on its own, so an escape cannot run on into the next literal: "\x1"
        // "2" stays two characters.
        doescape(bytes, body, length, wide);
    }
    // The terminator counts in the length: "ab" is 3 bytes and 3 elements, L"ab" is 12 bytes and 3
    // elements.
    if (wide)
        put_wide(bytes, 0);
    else
        bytes += '\0';
    // the length in elements: a wide character takes four bytes
    yylval.node = tr_string(bytes.data(), wide ? bytes.size() / 4 : bytes.size(), wide);
    return T_STRING;
}

// A token that no parser token stands for.
void invalid_token(const tk_token *t)
{
    const char *p = t->text;
    std::size_t n = static_cast<std::size_t>(t->length);
    // An invalid token that begins with a quote, with or without L, is a literal cut off by the
    // end of its line. Dropping the rest of the list keeps its remains from drawing further
    // messages.
    if (t->kind == tk_invalid && n > 0 && (*p == '\'' || (*p == 'L' && n > 1 && p[1] == '\''))) {
        ac_uerr(E_NEWLINE_IN_CHAR_CONST, 0);
        current = nullptr;
        return;
    }
    if (t->kind == tk_invalid && n > 0 && (*p == '"' || (*p == 'L' && n > 1 && p[1] == '"'))) {
        ac_uerr(E_NEWLINE_IN_STR_LITERAL, 0);
        current = nullptr;
        return;
    }
    if (n == 1) {
        // isprint needs a value in the range of unsigned char; a plain char may be negative for
        // bytes above 127.
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isprint(c))
            ac_uerr(E_INVALID_SOURCE_CHARACTER, 0, *p);
        else
            ac_uerr(E_INVALID_UNPRINTABLE_SRC_CHR, 0, static_cast<unsigned>(c));
    } else if (n <= 20) {
        ac_uerr(E_INVALID_TOKEN_LEX, 0, std::string(p, n).c_str());
    } else {
        // Only the first 20 characters are shown, which bounds the length of the message.
        ac_uerr(E_INVALID_TOKEN_TOO_LONG_LEX, 0, std::string(p, 20).c_str());
    }
}

// A token's line for the browser: negated when the token comes from a macro expansion.
long browser_line(const tk_token *t) { return (t->browser & 1) ? -t->line : t->line; }

// A name before ":" outside a member list labels a statement, whatever else it names; in a
// member list it may be the type of an unnamed field.
bool label_ahead()
{
    if (dcl_in_members())
        return false;
    const tk_token *next = peek();
    return next && next->kind == tk_colon;
}

// A name: its keyword token where it is one in this mode, else an identifier or a type name.
int lx_keylook(const tk_token *t)
{
    std::size_t n = static_cast<std::size_t>(t->length);
    int slot = lx_keyslot(t->text, n);
    if (slot >= 0) {
        Keyword &k = keywords[slot];
        // Most words carry WARN_NONE and skip the mode check; a word refused by mode_keyword falls
        // through and becomes a name.
        if (k.warning == WARN_NONE || mode_keyword(k)) {
            yylval.name = k.name;
            yylval.op = k.value;
            // asm before "(" begins an asm statement, elsewhere it is a storage class.
            if (k.token == T_ASM) {
                // In a directive peek stops at the end of the line, so an asm that ends it counts
                // as a storage class.
                const tk_token *next = peek();
                if (!next || next->kind != tk_lparen)
                    return T_CLASS;
            }
            if (!in_directive && (k.token == T_TYPE || k.token == T_STRUCT || k.token == T_ENUM))
                cb_enter_type_word(k.name, static_cast<int>(browser_line(t)));
            return k.token;
        }
    }
    // The interned name is taken while the token is still there; label_ahead below may read a new
    // list, so t must not be used after it.
    const char *name = st_name(t->text, n);
    yylval.name = name;
    // Replaces the line set by yylex with the signed browser line, so a name from a macro
    // expansion carries a negative one.
    if (cb_flag)
        yylval.line = static_cast<int>(browser_line(t));
    if (name[0] == '_' && name[1] == '_') {
        if (std::strcmp(name, "__builtin_va_arg_incr") == 0)
            return T_VA_ARG_INCR;
        // Stands for an ellipsis only while "..." has a symbol; otherwise it goes on as an
        // ordinary name. The op of 1 tells it from a written "...", whose table entry gives 0.
        if (std::strcmp(name, "__builtin_va_alist") == 0 && sy_lookup(st_lookup("..."), SY_NORMAL, 0)) {
            yylval.op = 1;
            return T_ELLIPSIS;
        }
        // The 11 is the length of the prefix. When no constant belongs to the name, the look-up
        // below handles it like any other.
        if (!in_directive && std::strncmp(name, "__forgebay_", 11) == 0)
            if (ND1 *constant = tr_builtin_fcon(name)) {
                yylval.node = constant;
                return T_FCON;
            }
    }
    int s = sy_lookup(name, SY_NORMAL, 0);
    // The order matters: label_ahead may fetch a new list, so it is asked last, and only for a
    // typedef name where a type may stand. With a typedef T, "T:" at a statement gives T_IDENT.
    if (s && sy_entry(s).sclass == SC_TYPEDEF && dcl_oktype() && !label_ahead()) {
        yylval.sym = s;
        return T_TYPENAME;
    }
    return T_IDENT;
}

// One parser token can cover several operators, and op, passed in yylval.op, tells them apart: ==
// and != are both T_EQUOP, with EQ and NE. Unary and binary plus give the same pair.
struct Punct {
    unsigned short kind;
    int token;
    int op;
};
const Punct puncts[] = {
    {tk_quest, T_QUEST, QUEST},       {tk_colon, T_COLON, 0},        {tk_oror, T_OROR, OROR},
    {tk_andand, T_ANDAND, ANDAND},    {tk_or, T_OR, OR},             {tk_xor, T_ER, ER},
    {tk_and, T_AND, AND},             {tk_eq, T_EQUOP, EQ},          {tk_ne, T_EQUOP, NE},
    {tk_gt, T_RELOP, GT},             {tk_ge, T_RELOP, GE},          {tk_lt, T_RELOP, LT},
    {tk_le, T_RELOP, LE},             {tk_lshift, T_SHIFTOP, LS},    {tk_rshift, T_SHIFTOP, RS},
    {tk_plus, T_PLUS, PLUS},          {tk_uplus, T_PLUS, PLUS},      {tk_minus, T_MINUS, MINUS},
    {tk_uminus, T_MINUS, MINUS},      {tk_mult, T_STAR, MUL},        {tk_div, T_DIVOP, DIV},
    {tk_mod, T_DIVOP, MOD},           {tk_compl, T_UNOP, COMPL},     {tk_not, T_UNOP, NOT},
    {tk_lparen, T_LP, 0},             {tk_rparen, T_RP, 0},          {tk_comma, T_COMMA, 0},
    {tk_lbrack, T_LB, LB},            {tk_rbrack, T_RB, 0},          {tk_lbrace, T_LC, 0},
    {tk_rbrace, T_RC, 0},             {tk_arrow, T_STROP, STREF},    {tk_dot, T_STROP, DOT},
    {tk_assign, T_ASSIGN, ASSIGN},    {tk_multeq, T_ASGOP, ASG_MUL}, {tk_diveq, T_ASGOP, ASG_DIV},
    {tk_modeq, T_ASGOP, ASG_MOD},     {tk_pluseq, T_ASGOP, ASG_PLUS}, {tk_minuseq, T_ASGOP, ASG_MINUS},
    {tk_lshifteq, T_ASGOP, ASG_LS},   {tk_rshifteq, T_ASGOP, ASG_RS}, {tk_andeq, T_ASGOP, ASG_AND},
    {tk_xoreq, T_ASGOP, ASG_ER},      {tk_oreq, T_ASGOP, ASG_OR},    {tk_semi, T_SEMI, 0},
    {tk_ellipsis, T_ELLIPSIS, 0},     {tk_incr, T_INCOP, INCR},      {tk_decr, T_INCOP, DECR},
};

// The punctuator entry of KIND, found by the kind's low byte; null for other kinds.
const Punct *punct_of(unsigned short kind)
{
    // Built on the first call. Each kind in puncts needs a low byte of its own, or a later entry
    // would replace an earlier one.
    static const std::array<const Punct *, 256> by_low_byte = [] {
        std::array<const Punct *, 256> table{};
        for (const Punct &p : puncts)
            table[p.kind & 0xff] = &p;
        return table;
    }();
    const Punct *p = by_low_byte[kind & 0xff];
    // The full comparison turns away kinds that merely share a low byte with a punctuator.
    return p && p->kind == kind ? p : nullptr;
}

// A directive's token: constants and strings by their kind alone, no leaf and no message.
int classify_in_directive(tk_token *t)
{
    switch (t->kind) {
    case tk_id:
        return lx_keylook(t);
    case tk_int:
        return T_ICON;
    case tk_float:
        return T_FCON;
    case tk_char:
        return T_CCON;
    case tk_string:
    case tk_wstring:
        return T_STRING;
    default:
        break;
    }
    // Unlike classify, this leaves lx_getcur and cb_focus_lineno alone, since a ";" or "}" in a
    // directive ends no statement.
    if (const Punct *p = punct_of(t->kind)) {
        yylval.op = p->op;
        return p->token;
    }
    // An unknown kind goes back to the caller as -1 without a message.
    return -1;
}

// Fills yylval and returns the parser's code, or -1 after a message for a token the parser cannot
// take. String literals may consume more tokens than the one given.
int classify(tk_token *t)
{
    switch (t->kind) {
    case tk_id:
        return lx_keylook(t);
    case tk_int:
        yylval.node = tr_int_const(t->text, static_cast<std::size_t>(t->length));
        return T_ICON;
    case tk_float:
        yylval.node = tr_fcon(t->text, static_cast<std::size_t>(t->length));
        return T_FCON;
    case tk_char:
        return char_constant(t);
    case tk_string:
    case tk_wstring:
        return string_literal(t);
    default:
        break;
    }
    if (const Punct *p = punct_of(t->kind)) {
        yylval.op = p->op;
        // The next token begins a new statement, so the next take records its line.
        if (p->token == T_SEMI || p->token == T_LC || p->token == T_RC)
            lx_getcur = 1;
        if (p->token == T_RC && cb_flag)
            cb_focus_lineno = static_cast<int>(t->line < 0 ? -t->line : t->line);
        return p->token;
    }
    invalid_token(t);
    return -1;
}
}

void cb_enter_token(tk_token *t, int kind)
{
    if (!cb_flag || (t->browser & 4) || t->line == 0)
        return;
    // The sign of a line is dropped here, so only its magnitude reaches the browser data.
    long line = t->line < 0 ? -t->line : t->line;
    cb_enter_symbol(std::string(t->text, static_cast<std::size_t>(t->length)).c_str(), static_cast<int>(line), kind);
    t->browser |= 4;
}

int lx_keyslot(const char *text, std::size_t length)
{
    // Without this test the last character would be read from before the text.
    if (length == 0)
        return -1;
    // For "while" this is 4 + 1 + 5 = 10. The casts keep bytes above 127 from becoming negative.
    std::size_t slot = static_cast<std::size_t>(assoc(static_cast<unsigned char>(text[0])) +
                                                assoc(static_cast<unsigned char>(text[length - 1]))) +
                       length;
    // The sum can run past the table, so the bound is tested first. An empty slot has length 0,
    // which never equals the length here, so its null name does not reach memcmp.
    if (slot >= keyword_slots || keyword_lengths[slot] != length)
        return -1;
    if (std::memcmp(keywords[slot].name, text, length) != 0)
        return -1;
    return static_cast<int>(slot);
}

int yylex()
{
    for (;;) {
        // Clears what the previous token left, so that a field not set for this one reads as zero.
        yylval = Lex_value{};
        tk_token *t = take();
        if (!t) {
            // With last_taken cleared, a later keep_error_text cannot replace "<EOF>" by the text
            // of the final token.
            last_taken = nullptr;
            error_text = "<EOF>";
            error_is_name = false;
            return 0;
        }
        // Set before classify, which may replace it for names.
        yylval.line = static_cast<int>(t->line);
        int token = classify(t);
        if (token == T_ELSE)
            lx_getcur = 1;
        // An invalid token has had its message already; the loop skips it, and the parser never
        // sees it.
        if (token > 0)
            return token;
    }
}

void lx_errtoken(const char **text, std::size_t *length)
{
    // The result points into the lexer's own buffer and holds only until the error text next
    // changes.
    keep_error_text();
    *text = error_text.c_str();
    *length = error_text.size();
}

// Keywords count too, since take looks only at the kind of the token, which is tk_id for them as
// well.
bool is_c_ident() { return error_is_name; }

void lx_s_sharp(tk_token *list)
{
    // The main list is about to be replaced and is not saved, so tokens still waiting in it would
    // be lost.
    if (current)
        ac_cerror("non-null curtoken in lx_s_sharp()");
    // Completes the error text before it is saved, and leaves no pointer into the main list during
    // the directive.
    keep_error_text();
    main_state = Main_state{at_end, lx_getcur, error_text, error_is_name};
    in_directive = true;
    lx_getcur = 0;
    current = list;
    at_end = true;  // the directive's list ends at its line
    directive_token = nullptr;
}

void lx_e_sharp()
{
    // Tokens of the directive that were not read are dropped here.
    current = nullptr;
    // Must be cleared, or the next keep_error_text would overwrite the restored text from the
    // directive's list.
    last_taken = nullptr;
    directive_token = nullptr;
    in_directive = false;
    at_end = main_state.at_end;
    // A statement boundary just before the directive still takes effect on the first main token
    // after it.
    lx_getcur = main_state.getcur;
    error_text = main_state.error_text;
    error_is_name = main_state.error_is_name;
}

int lx_sh_yylex(const char **text, std::size_t *length)
{
    yylval = Lex_value{};
    directive_token = take();
    if (!directive_token) {
        // The token line is no longer current at the end, so messages go to the reader's line.
        elineno = static_cast<int>(bf_curline());
        *text = "";
        *length = 0;
        return 0;
    }
    *text = directive_token->text;
    *length = static_cast<std::size_t>(directive_token->length);
    return classify_in_directive(directive_token);
}

tk_token *lx_sh_token() { return directive_token; }

namespace {
// Appends to OUT and counts characters as it goes; a narrow body counts each byte outside an
// escape as one.
std::size_t decode(std::string &out, const char *text, std::size_t length, bool wide)
{
    const char *p = text, *end = text + length;
    std::size_t count = 0;
    while (p < end) {
        if (*p == '\\' && p + 1 < end) {
            ++p;
            std::uint32_t v = escape(p, end);
            if (wide) {
                put_wide(out, v);
            } else {
                // A narrow character keeps only the low eight bits: 0x141 warns and is stored as
                // 0x41.
                if (v > 255)
                    ac_werr(E_CHAR_ESC_DOES_NO_FIT_IN_CHAR, 0);
                out += static_cast<char>(v & 0xff);
            }
            ++count;
            continue;
        }
        if (!wide) {
            // Bytes up to the next backslash are copied in one piece; multibyte characters in a
            // narrow literal pass through undecoded.
            const char *run = p;
            while (p < end && *p != '\\')
                ++p;
            out.append(run, static_cast<std::size_t>(p - run));
            count += static_cast<std::size_t>(p - run);
            continue;
        }
        // The environment's character set is in force for this one conversion only. The locale
        // belongs to the whole process, so it goes back to "C" before anything else runs.
        std::setlocale(LC_CTYPE, "");
        std::mbstate_t state{};
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &state);
        std::setlocale(LC_CTYPE, "C");
        // mbrtowc returns -1 for an invalid sequence and -2 for one cut off by the end of the
        // body. Decoding stops there, and what was decoded before is kept and counted.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            ac_uerr(E_INVALID_MULTIBYTE_CHAR, 0);
            break;
        }
        put_wide(out, static_cast<std::uint32_t>(wc));
        // A null character gives n = 0; stepping one byte keeps the loop moving.
        p += n ? n : 1;
        ++count;
    }
    return count;
}
}

std::size_t doescape(std::string &out, const char *text, std::size_t length, bool wide)
{
    // Running out of memory while OUT grows is reported as a compiler error here instead of
    // unwinding through the parser.
    try {
        return decode(out, text, length, wide);
    } catch (const std::bad_alloc &) {
        ac_cerr(E_MALLOC_FAILS_IN_DOESCAPE);
    }
}

std::uint32_t lx_mbtowc(const char *bytes)
{
    std::uint32_t c = 0;
    // Each step shifts the earlier bytes up: 00 00 01 41 gives 0x141. The cast keeps a byte above
    // 127 from spreading its sign over the upper bits.
    for (int i = 0; i < 4; ++i)
        c = c << 8 | static_cast<unsigned char>(bytes[i]);
    return c;
}

// The browser writer names the main file's database: a focus stab through the side door.
int cb_callback_write_stab(const char *database)
{
    sdXstabsN(sdHandle, ".stab.xrfocus", database, 72, 0, 0, 0);
    return 0;
}
