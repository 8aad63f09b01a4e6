// The built-in string functions on narrow string literals: strlen becomes the literal's
// length, strcpy and strncpy a copy of known length (operator STRCPY).
#include "optim.h"

#include "sym.h"
#include "tree_build.h"

namespace {
bool narrow_literal(const ND1 *p) { return p->op == STRING && !(p->sym & 1); }

// The operands of the argument list LIST, first argument first; false for more than WANTED.
bool arguments(ND1 *list, ND1 **args, int wanted, int *count)
{
    if (list->op == CM)
        return arguments(list->left, args, wanted, count) && arguments(list->right, args, wanted, count);
    if (*count == wanted || list->op != ARG)
        return false;
    args[(*count)++] = list->left;
    return true;
}

// Frees the ARG and "," nodes of LIST, not the argument operands.
void free_list(ND1 *list)
{
    if (list->op == CM) {
        free_list(list->left);
        free_list(list->right);
    }
    list->op = FREE;
}

// ",OP" (STRCPY (LENGTH, "," (D, S)), D): the copy, whose value is the destination.
ND1 *copy(ND1 *call, ND1 *d, ND1 *s, std::int64_t length)
{
    ND1 *pair = tr_newnode(CM);
    pair->left = d;
    pair->right = s;
    pair->type = TY_INT;
    ND1 *op = tr_newnode(STRCPY);
    op->left = tr_icon(length);
    op->right = pair;
    op->type = TY_CHAR;
    op->flags = NF_SIDEEFFECT | NF_OPTIMISED;
    ND1 *r = tr_newnode(COMOP);
    r->left = op;
    r->right = tr_copy(d);
    r->type = d->type;
    r->flags = NF_SIDEEFFECT | NF_OPTIMISED;
    t1free(call->left);
    free_list(call->right);
    call->op = FREE;
    return r;
}
}

ND1 *op_builtin(ND1 *call)
{
    static const char *const strlen_name = st_lookup("strlen");
    static const char *const strcpy_name = st_lookup("strcpy");
    static const char *const strncpy_name = st_lookup("strncpy");
    ND1 *callee = call->left;
    if (call->op != CALL || !call->right || callee->sym <= 0)
        return call;
    const char *name = sy_entry(callee->sym).name;
    ND1 *args[3] = {};
    int count = 0;
    if (!arguments(call->right, args, 3, &count))
        return call;
    if (name == strlen_name && count == 1 && narrow_literal(args[0])) {
        ND1 *length = tr_icon(args[0]->value);
        length->type = call->type;
        t1free(call);
        return length;
    }
    bool copies = (name == strcpy_name && count == 2) || (name == strncpy_name && count == 3);
    if (!copies || (args[0]->flags & NF_SIDEEFFECT) || !narrow_literal(args[1]))
        return call;
    std::int64_t length = args[1]->value + 1;
    if (count == 3) {
        if (!op_is_plain_int(args[2]) || args[2]->value < 0 || args[2]->value > length)
            return call;
        length = args[2]->value;
        t1free(args[2]);
    }
    return copy(call, args[0], args[1], length);
}
