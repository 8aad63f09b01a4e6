// The semantic value of a token and of a grammar symbol. It is copied on every reduction, so
// it is kept to 32 bytes: the name of a token and the operand record of __builtin_va_arg_incr
// (read only from va_operand, which has no name) share a word.
#pragma once

struct ND1;
struct Va_arg_record;

struct Lex_value {
    union {
        const char *name;   // identifier or keyword, interned
        Va_arg_record *va;  // the operand of __builtin_va_arg_incr
    };
    ND1 *node;  // constants, string literals, expressions: the tree
    int line;   // line of the token
    int op;     // operator number; keyword value (storage class or type specifier)
    int sym;    // typedef name: its symbol
    int dn;     // declarators: the chain of declarator nodes
};
static_assert(sizeof(Lex_value) == 32, "the parser copies the value on every reduction");
