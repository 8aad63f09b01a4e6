// Text form of a final task graph with addresses replaced by labels, for tests.
//
// Nodes are labelled 1, 2, ... in queue order (queue 0 first, each queue in its order); the start
// node, reached only as predecessor or entry, is "S"; null is "-".
#ifndef NUMLIB_DAG_TEXT_H
#define NUMLIB_DAG_TEXT_H

#include "../data_flow.h"

#include <map>
#include <string>
#include <vector>

namespace dagtext {

inline std::vector<finalnode *> queue_nodes(const intptr_t *desc, int q)
{
    std::vector<finalnode *> out;
    for (auto *f = reinterpret_cast<finalnode *>(desc[1 + q]); f; f = f->next)
        out.push_back(f);
    return out;
}

struct Labels {
    std::map<const finalnode *, int> of;

    explicit Labels(const intptr_t *desc)
    {
        int next = 1;
        for (int q = 0; q < desc[0]; ++q)
            for (finalnode *f : queue_nodes(desc, q))
                if (!of.count(f))
                    of[f] = next++;
    }
    std::string operator()(const finalnode *f) const
    {
        if (!f)
            return "-";
        auto it = of.find(f);
        if (it != of.end())
            return std::to_string(it->second);
        return f->state == 0 ? "S" : "?";
    }
};

inline std::string node_line(const finalnode *f, const Labels &label)
{
    std::string s = "node " + label(f) + " task " + std::to_string(f->task) + " level " +
                    std::to_string(f->level) + " entry " + label(f->entry) + " uncollected " +
                    std::to_string(f->uncollected) + " slots";
    for (int k = 0; k < DAG_MAX_BLOCKS && !(f->row[k] == -1 && f->col[k] == -1); ++k) {
        s += " " + std::to_string(f->row[k]) + "," + std::to_string(f->col[k]);
        if (f->sizeref[k])
            s += "@" + std::to_string(f->sizeref[k]->rows) + ":" +
                 std::to_string(f->sizeref[k]->cols);
    }
    s += " preds";
    for (int i = 0; i < f->npred; ++i)
        s += " " + label(f->pred[i]);
    return s;
}

// Every queue, one line per node.
inline std::string text(const intptr_t *desc)
{
    Labels label(desc);
    std::string s = "nqueue " + std::to_string(desc[0]) + "\n";
    for (int q = 0; q < desc[0]; ++q) {
        s += "queue " + std::to_string(q) + "\n";
        for (finalnode *f : queue_nodes(desc, q))
            s += node_line(f, label) + "\n";
    }
    return s;
}

} // namespace dagtext

#endif
