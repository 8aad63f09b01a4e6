// Directive dispatch, #error, #file, #ident and #pragma.
#include "directive.h"

#include <cstring>
#include <string>

#include "buf.h"
#include "cb_enter.h"
#include "err.h"
#include "expand.h"
#include "file.h"
#include "group.h"
#include "i18n.h"
#include "lex.h"
#include "predicate.h"
#include "cpass_msgs.h"
#include "pp.h"
#include "syms.h"
#include "token.h"

const bf_handler bf_dirtab[18] = {
    gr_if, gr_ifdef, gr_ifndef, gr_elif, gr_else, gr_endif, fl_error, st_define, pd_assert,
    pd_unassert, bf_file, bf_ident, fl_lineinfo, bf_pragma, fl_include, fl_line, st_undef,
    fl_include_next,
};

namespace {
// #include_next: known only in the compiler's own headers.
constexpr int include_next = 17;

struct Name {
    const char *name;
    int number;
};
const Name names[] = {
    {"if", 0}, {"elif", 3}, {"else", 4}, {"file", 10}, {"line", 15}, {"ifdef", 1},
    {"ident", 11}, {"endif", 5}, {"error", 6}, {"undef", 16}, {"define", 7}, {"ifndef", 2},
    {"assert", 8}, {"pragma", 13}, {"unassert", 9}, {"include_next", include_next},
};

bool output_mode() { return pp_flags & pp_only; }

// Splits the first token off LIST; returns it with next cleared, REST receives the others.
tk_token *first_of(tk_token *list, tk_token *&rest)
{
    rest = list->next;
    list->next = nullptr;
    return list;
}
}

int bf_dirlookup(const char *name, int length)
{
    // The length must match too, so NAME needs no terminating null and "if" is not found in
    // "ifdef".
    for (const Name &n : names)
        if (static_cast<int>(std::strlen(n.name)) == length && std::memcmp(n.name, name, length) == 0)
            return n.number;
    return -1;
}

void bf_directive(tk_token *line, int mode, bool include_line)
{
    tk_token *t = line;
    while (t && tk_isws(t))
        t = t->next;
    tk_token *name = t ? t->next : nullptr;
    while (name && tk_isws(name))
        name = name->next;
    if (!name) {  // the null directive
        tk_rml(line);
        return;
    }
    bool truepart = gr_truepart();
    int d;
    char c = name->text[0];
    // A number after the # makes the line a # <number> line. An invalid token that starts like a
    // number goes the same way instead of being rejected as an unknown name.
    if (name->kind == tk_int || name->kind == tk_float ||
        (name->kind == tk_invalid && ((c >= '0' && c <= '9') || c == '.'))) {
        d = 12;
        if ((pp_flags & pp_xc) && !fl_dotisource() && !fl_stdhdr() && truepart)
            fl_werr(E_INTERPRETED_AS_LINE_DIRECTIVE);
    } else if (name->kind == tk_id) {
        d = include_line ? 14 : bf_dirlookup(name->text, name->length);
        if (d == include_next && !fl_ownhdr())
            d = -1;
    } else {
        d = -1;
    }
    if (d < 0) {
        // In a skipped part an unknown directive draws a warning instead of an error, unless pp_xs
        // is set.
        if (truepart || (pp_flags & pp_xs))
            fl_uerr(E_INVALID_DIRECTIVE);
        else
            fl_werr(E_INVALID_DIRECTIVE);
        tk_rml(line);
        return;
    }
    if (fl_dotisource()) {
        if (d < 10 || d > 13) {
            if (truepart)
                fl_uerr(E_BAD_COMP_CNTRL_LINE);
            tk_rml(line);
            return;
        }
    } else {
        if (d >= 8 && d <= 12 && (pp_flags & pp_xc) && !fl_stdhdr() && truepart)
            fl_werr(E_UP_COMPATIBLE_DIRECTIVE);
        // Among macro arguments the conditionals, #define (7), #assert and #unassert still work,
        // but #undef (16) and #include (14) are refused.
        if ((mode & bf_inargs) && d >= 10) {
            if (truepart)
                fl_uerr(E_DIRECTIVE_IN_MACRO_LIST);
            else
                fl_werr(E_DIRECTIVE_IN_MACRO_LIST);
            tk_rml(line);
            return;
        }
    }
    // Conditionals (0 to 5) are dispatched in a skipped part as well, because the nesting of
    // groups has to be followed there.
    if (!truepart && d > 5) {
        tk_rml(line);
        return;
    }
    tk_token *operands;
    // Here the number is itself an operand, so the list is cut in front of it and not behind it.
    if (d == 12) {
        tk_rmto(line, name);
        operands = name;
    } else {
        tk_token *after = name->next;
        // Unlinking the name from its successor lets the head of the line go back to the pool
        // while the operands survive.
        name->next = nullptr;
        tk_rml(line);
        operands = tk_rmws(after);
    }
    tk_rml(bf_dirtab[d](operands, mode));
}

tk_token *fl_error(tk_token *operands, int)
{
    std::string text;
    for (tk_token *t = operands; t && t->text[0] != '\n'; t = t->next) {
        if (t->kind == tk_invalid)
            fl_tkerror(E_BAD_TOKEN_IN_ERROR_DIRECTIVE, 0, t);
        text.append(t->text, static_cast<std::size_t>(t->length));
    }
    text += '\n';
    // Earlier output is flushed first, so that it comes before the message when both streams share
    // a destination.
    pp_flush();
    std::fflush(stdout);
    error_print2(fl_curname(), static_cast<int>(bf_curline()), 0, get_help_tag(E_ERROR_PRAGMA),
                 get_msg(E_ERROR_PRAGMA), "%s", text.c_str());
    std::fflush(stderr);
    diag_early_exit(2);
}

tk_token *bf_file(tk_token *operands, int)
{
    if (!operands || operands->kind != tk_string) {
        fl_uerr(E_FILE_MISSING_LITERAL);
        return operands;
    }
    tk_token *rest;
    tk_token *lit = first_of(operands, rest);
    if (output_mode()) {
        pp_printf("#file\t%.*s\n", lit->length, lit->text);
    } else {
        if (pp_interface)
            pp_interface(1, lit);
    }
    tk_rm(lit);
    tk_extra(rest);
    return nullptr;
}

tk_token *bf_ident(tk_token *operands, int)
{
    operands = tk_rmws(ex_directive(operands));
    if (!operands || operands->kind != tk_string) {
        fl_uerr(E_IDENT_MISSING_LITERAL);
        return operands;
    }
    tk_token *rest;
    tk_token *lit = first_of(operands, rest);
    if (cb_flag) {
        cb_enter_token(lit, 42);
        lit->line = -lit->line;
    }
    if (output_mode()) {
        // This must precede the write: it puts out a marker if one is due and records this line as
        // the last one written.
        fl_sayline();
        pp_printf("#ident\t%.*s\n", lit->length, lit->text);
    } else {
        if (pp_interface)
            pp_interface(0, lit);
    }
    tk_rm(lit);
    tk_extra(rest);
    return nullptr;
}

tk_token *bf_pragma(tk_token *operands, int mode)
{
    if (operands && tk_is(operands, "ident")) {
        if (mode & bf_inargs) {
            fl_werr(E_DIRECTIVE_IN_MACRO_LIST);
            return operands;
        }
        return bf_ident(tk_rmws(tk_rm(operands)), mode);
    }
    // Expansion is limited to operands that start with an identifier. The weak test compares four
    // characters, so a longer name such as "weakly" is left unexpanded too.
    if (operands && operands->kind == tk_id &&
        !(operands->length >= 4 && std::memcmp(operands->text, "weak", 4) == 0))
        operands = tk_rmws(ex_directive(operands));
    if (output_mode()) {
        pp_puts("#pragma\t");
        for (tk_token *t = operands; t; t = t->next)
            pp_write(t->text, static_cast<std::size_t>(t->length));
        // Operands bring their own newline token, so one is added just for an empty list.
        if (!operands)
            pp_puts("\n");
    } else {
        if (pp_interface)
            pp_interface(3, operands);
    }
    return operands;
}
