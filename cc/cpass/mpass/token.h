// Tokens of the preprocessor: the record, the kinds with their class bits, the pool and list
// operations, the character class table, the character store and the tokenizer for texts in
// memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct tk_token {
    tk_token *next;
    const char *text;    // not terminated; points into the input buffer, the store or a constant
    unsigned short kind; // low byte: kind number; high byte: class bits
    int aux;             // identifier: 1 = never expand; parameters: the index (whole, not 8 bits);
                         // whitespace: 1 = holds a continued line; "##" in a definition: bit 0
                         // white space before, bit 1 white space after
    long line;           // line where the token was read (an expansion: the invocation's)
    int length;
    unsigned short browser; // bit 0: text not in the input buffer; bit 2: entered in browser data
};

// Kind values, class byte included.
enum : unsigned short {
    tk_ws = 0x0001,        // blanks and tabs, a comment, or the newline that ends a line
    tk_other = 0x1002,     // any other single character
    tk_id = 0x4503,
    tk_int = 0x0504,
    tk_float = 0x0105,
    tk_char = 0x0506,      // character constant, wide or not
    tk_string = 0x0007,
    tk_wstring = 0x0008,
    tk_header = 0x0009,    // <...>, only in #include lines
    tk_dollar = 0x100A,
    tk_rparen = 0x140B,
    tk_comma = 0x100C,
    tk_quest = 0x140D,
    tk_colon = 0x140E,
    tk_oror = 0x140F,
    tk_andand = 0x1410,
    tk_or = 0x1411,
    tk_xor = 0x1412,
    tk_and = 0x1413,
    tk_eq = 0x1414,
    tk_ne = 0x1415,
    tk_gt = 0x1416,
    tk_ge = 0x1417,
    tk_lt = 0x1418,
    tk_le = 0x1419,
    tk_lshift = 0x141A,
    tk_rshift = 0x141B,
    tk_plus = 0x141C,
    tk_minus = 0x141D,
    tk_mult = 0x141E,
    tk_div = 0x141F,
    tk_mod = 0x1420,
    tk_uplus = 0x0621,     // made by the #if evaluator
    tk_uminus = 0x0622,
    tk_compl = 0x1423,
    tk_not = 0x1424,
    tk_lparen = 0x1425,
    tk_operand = 0x0626,   // evaluated #if operand, value in the line field
    tk_sharp = 0x5027,     // # and %:
    tk_lbrack = 0x1028,
    tk_rbrack = 0x1029,
    tk_lbrace = 0x102A,
    tk_rbrace = 0x102B,
    tk_arrow = 0x102C,
    tk_assign = 0x102D,
    tk_multeq = 0x102E,
    tk_diveq = 0x102F,
    tk_modeq = 0x1030,
    tk_pluseq = 0x1031,
    tk_minuseq = 0x1032,
    tk_lshifteq = 0x1033,
    tk_rshifteq = 0x1034,
    tk_andeq = 0x1035,
    tk_xoreq = 0x1036,
    tk_oreq = 0x1037,
    tk_semi = 0x1038,
    tk_ellipsis = 0x1039,
    tk_dot = 0x103A,
    tk_incr = 0x103B,
    tk_decr = 0x103C,
    tk_sharps = 0x303D,    // ## and %:%:
    tk_param = 0x2A3E,     // parameter, expanded before substitution
    tk_param_str = 0x2A3F, // parameter after #
    tk_param_lit = 0x0A40, // parameter inside a literal (-Xt definitions)
    tk_param_paste = 0x2A41, // parameter next to ##
    tk_invalid = 0x0042,   // malformed number, unterminated literal read from the input
    tk_badmade = 0x0043,   // invalid token made by # or ##
    tk_literal = 0x0244,   // literal text made by the preprocessor
    tk_defname = 0x0245,
    tk_defname_simple = 0x0246,
    tk_endmark = 0x4247,   // end of an expansion; text holds the macro record
};

// Class bits (the high byte of the kind).
enum : unsigned {
    tk_cl_primary = 0x01,
    tk_cl_made = 0x02,
    tk_cl_ifexpr = 0x04,
    tk_cl_param = 0x08,
    tk_cl_punct = 0x10,
    tk_cl_subst = 0x20,
    tk_cl_ifscan = 0x40,
};

inline int tk_kindno(const tk_token *t) { return t->kind & 0xff; }
inline unsigned tk_class(const tk_token *t) { return t->kind >> 8; }
inline bool tk_isws(const tk_token *t) { return t->kind == tk_ws; }
// True when the token's text is TEXT (zero-terminated).
bool tk_is(const tk_token *t, const char *text);

// The character class table and its bits.
extern unsigned char tk_chtypes[256];
enum : unsigned char {
    ch_number = 0x01,  // may continue a number: digits, letters, "."
    ch_sign = 0x02,    // "+", "-"
    ch_suffix = 0x04,  // l u L U
    ch_white = 0x08,   // blank, tab, form feed, vertical tab
    ch_octal = 0x10,
    ch_hex = 0x20,
    ch_digit = 0x40,
    ch_ident = 0x80,   // letters, digits, "_", "$" in -Xt and -Xs
};
void setchtypes(const char *characters, unsigned char bits);
void tk_fill_chtypes();  // the table as at start-up ("$" not an identifier character)

// The pool.
void tk_init();  // the class table and the first block of tokens; empties the pool
// The free tokens and the number taken; tk_new is inline, one token per lexeme.
extern tk_token *tk_freelist;
extern long tk_taken;
void tk_refill();  // another block of free tokens
inline tk_token *tk_new()
{
    if (!tk_freelist)
        tk_refill();
    tk_token *t = tk_freelist;
    tk_freelist = t->next;
    t->next = nullptr;
    t->browser = 0;
    ++tk_taken;
    return t;
}
// A new token of KIND for the LENGTH bytes at TEXT, read at LINE.
inline tk_token *tk_new_text(unsigned short kind, const char *text, std::size_t length, long line)
{
    tk_token *t = tk_new();
    t->text = text;
    t->length = static_cast<int>(length);
    t->kind = kind;
    t->aux = 0;
    t->line = line;
    return t;
}
tk_token *tk_rm(tk_token *t);                 // returns t's next
void tk_rml(tk_token *list);
tk_token *tk_rmto(tk_token *list, tk_token *stop);
tk_token *tk_rmws(tk_token *list);
tk_token *tk_cp(const tk_token *t);
tk_token *tk_cpl(const tk_token *list);
tk_token *tk_eol(tk_token *list);
long tk_lenl(const tk_token *list);
void tk_merge(tk_token *first, tk_token *last, long length);
tk_token *tk_paste();
tk_token *tk_bool(long value);
inline void tk_hide(tk_token *t) { t->aux = 1; }
// End of a directive: reports invalid tokens (94, 91) and the first other token (warning 179,
// not under -Xs); returns the whole list to the pool.
void tk_extra(tk_token *list);
// Adds DELTA to the text of every pooled token whose text lies in [START, START + SIZE] and whose
// browser bit 0 is clear (after the input buffer moved).
void adjust_tokens(const char *start, std::size_t size, std::ptrdiff_t delta);
// Number of tokens taken from the pool and not returned.
long tk_inuse();

// The tokens of a zero-terminated TEXT in memory (null for an empty text). The tokens point
// into TEXT, which must outlive them.
tk_token *tk_tokenize(const char *text);

// The character store: texts that outlive the input buffer. Nothing is freed.
void ch_init();
char *ch_alloc(std::size_t n);
char *ch_saven(const char *text, std::size_t n);  // N bytes and a zero

// Scanning shared by the line tokenizer and tk_tokenize. Scans the token at P (P < END; not a
// comment, not a newline) and returns its length; KIND receives its kind. A literal that
// reaches END is invalid and runs to END; *UNTERMINATED is set for it. Under -csi (MULTIBYTE)
// literals are stepped by whole characters of the user's locale.
std::size_t tk_scan(const char *p, const char *end, unsigned short &kind, bool header_names,
                    bool *unterminated = nullptr);
// Length of the multibyte character at P in the user's locale (1 for an invalid or single byte);
// *INVALID is set for an invalid sequence. Only valid between tk_mb_begin and tk_mb_end.
std::size_t tk_mblen(const char *p, const char *end, bool *invalid = nullptr);
void tk_mb_begin();  // switches this thread to the user's locale (-csi scans)
void tk_mb_end();    // back to "C"
