/*
 * Supplies text for message arguments and issues the parser's reports. Names come from symbols,
 * identifiers or tree nodes, and token text from the lexer. yyerror sets a flag that undfmesg
 * clears, so a follow-up warning needs a fresh syntax error first.
 */
#include "errarg.h"

#include <cstring>

#include "cpass_msgs.h"
#include "err.h"
#include "i18n.h"
#include "lex.h"
#include "sym.h"

namespace {
constexpr std::size_t max_token_text = 199;

const char *shown_name(const char *name)
{
    if (!name || (name[0] == '.' && std::strcmp(name, "...") != 0))
        return get_msg(E_FORMAT_SY_NOSYM);
    return name;
}

std::string current_token()
{
    // If the lexer sets no text, the null start value makes the token an empty string.
    const char *text = nullptr;
    std::size_t length = 0;
    lx_errtoken(&text, &length);
    return err_arg_get_token(text, length);
}
}

const char *err_arg_get_sym(int index) { return shown_name(index ? sy_name(index) : nullptr); }

std::string err_arg_get_ident(const char *identifier)
{
    if (!identifier)
        ac_cerr(E_NULL_IDENT);
    return shown_name(identifier);
}

const char *err_arg_get_node(const ND1 *node)
{
    if (node->op == NAME)
        return err_arg_get_sym(node->sym);
    // The range test must precede the table lookup; an operator without an entry gets the unnamed
    // text.
    const char *name = node->op >= 0 && node->op < DSIZE ? opst[node->op] : nullptr;
    return name ? name : get_msg(E_FORMAT_SY_NOSYM);
}

std::string err_arg_get_token(const char *text, std::size_t length)
{
    if (!text)
        return std::string();
    return std::string(text, length < max_token_text ? length : max_token_text);
}

namespace {
// A syntax error reported and not yet explained by warning 208: the recovery that follows may
// take the error token again, and says so once.
bool unexplained = false;
}

void yyerror(const char *text)
{
    unexplained = true;
    std::string token = current_token();
    if (std::strcmp(text, "syntax error") == 0)
        ac_uerr(E_YACC_ERROR, 0, token.c_str());
    else
        ac_uerr(E_YACC_GENERIC_ERROR, 0, text, token.c_str());
}

void undfmesg()
{
    // The flag is cleared whatever the token is: if it is no identifier, a later one draws no
    // warning for the same error.
    bool first = unexplained;
    unexplained = false;
    if (first && is_c_ident())
        ac_werr(E_UNDEFINED_OR_MISSING_TYPE, 0, current_token().c_str());
}
