// The semantic value of a token and of a grammar symbol. It is copied on every reduction, so
// the ints stay together and waste no padding between the pointers.
#pragma once

struct ND1;
struct Va_arg_record;

struct Lex_value {
    const char *name;  // identifier or keyword, interned
    ND1 *node;         // constants, string literals, expressions: the tree
    Va_arg_record *va; // the operand of __builtin_va_arg_incr
    long line;         // line of the token
    int op;            // operator number; keyword value (storage class or type specifier)
    int sym;           // typedef name: its symbol
    int dn;            // declarators: the chain of declarator nodes
};
