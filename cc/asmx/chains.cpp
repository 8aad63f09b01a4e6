/*
 * Queues a .set or .size request with the line it came from.
 */
#include "chains.h"

#include "asdiag.h"

std::vector<chain_node> s_chain, size_chain;

void remember_set_or_size(symbol *sym, tree_node *tree, symbol *target, int kind, which_chain which)
{
    (which == SET_CHAIN ? s_chain : size_chain).push_back(chain_node{sym, kind, tree, target, line});
}
