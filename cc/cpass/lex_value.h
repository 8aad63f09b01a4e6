// The semantic value of a token and of a grammar symbol.
#pragma once

struct ND1;
struct Va_arg_record;

struct Lex_value {
    int op;            // operator number; keyword value (storage class or type specifier)
    const char *name;  // identifier or keyword, interned
    int sym;           // typedef name: its symbol
    ND1 *node;         // constants, string literals, expressions: the tree
    long line;         // line of the token
    int dn;            // declarators: the chain of declarator nodes
    Va_arg_record *va; // the operand of __builtin_va_arg_incr
};
