/*
 * Gives a root delta in one s-file another SmID by putting a naming line ahead of its comments and
 * computing the SmID again. uniquify_smid builds the delta tree, picks the root that matches, lets
 * uniquify_delta change it and writes the tree back. Until that write the change exists in memory
 * alone, which is how the SmID can be computed without touching the file.
 */
#include "wsk_uniquify.h"

#include <memory>
#include <string>
#include <vector>

#include "libksm_cat.h"
#include "wsk_delta.h"
#include "wsk_path.h"
#include "wsk_sfile.h"
#include "wsk_ws_file.h"

void uniquify_delta(Wsk_delta *d, const char *name, Wsk_smid **new_smid)
{
    std::string line = std::string("Keystow Uniquification:") + " " + (name ? name : "") + "\n";
    d->comments.insert(d->comments.begin(), line);
    if (new_smid)
        *new_smid = wsk_smid_from_delta(d);
}

Wsk_errp uniquify_smid(const Wsk_ws_file *view, const Wsk_smid *smid, Wsk_smid **new_smid, bool rewrite)
{
    if (new_smid)
        *new_smid = nullptr;
    char path[WSK_PATH_MAX];
    view->get_abs_sdotname(path);
    const char *name = view->name();
    Wsk_sfile sf(path);
    if (rewrite)
        if (Wsk_errp e = sf.lock_file())
            return e;
    // Declared after sf, so it is destroyed first and unlocks the file while sf still exists, on
    // each return below. Without REWRITE no lock was taken, so none is given back.
    struct Unlock {
        Wsk_sfile &s;
        bool locked;
        ~Unlock()
        {
            if (locked)
                s.unlock_file();
        }
    } unlock{sf, rewrite};
    if (Wsk_errp e = sf.buildtree(false, false))
        return e;
    Wsk_delta *root = sf.delta_tree->root_delta();
    Wsk_smid *result = nullptr;
    if (root && !root->fake) {
        if (wsk_smid_of(*root) == *smid)
            uniquify_delta(root, name, &result);
    } else if (root) {
        std::vector<Wsk_delta *> roots;
        for (Wsk_tree_node *c = root->first_child; c; c = c->next_sibling)
            roots.push_back(static_cast<Wsk_delta *>(c));
        for (Wsk_delta *r : roots) {
            if (wsk_smid_of(*r) != *smid)
                continue;
            for (;;) {
                // Each pass puts in one more identical line, which changes the SmID again; the
                // result of the pass before is freed first.
                delete result;
                uniquify_delta(r, name, &result);
                bool clash = false;
                for (Wsk_delta *o : roots)
                    if (o != r && wsk_smid_of(*o) == *result)
                        clash = true;
                if (!clash)
                    break;
            }
            break;
        }
    }
    if (!result)
        return wsk_make_err(WSK_E_SMID_NOT_FOUND, 0, "%s", libksm_text(KSM_SMID_NOT_FOUND));
    if (rewrite)
        if (Wsk_errp e = sf.write()) {
            delete result;
            return e;
        }
    if (new_smid)
        *new_smid = result;
    else
        delete result;
    return nullptr;
}
