/*
 * Reads, changes and prints the links between workspaces. Each link is recorded twice, in the
 * child's parent file and in the parent's children file, and reparent keeps the two in step by
 * changing them in a fixed order with an undo. Lines read from the files go through the parse
 * methods, which turn each into a new Wsk_workspace. Reading a parent falls back to the nqrparent
 * file when the parent file gives none. The printing functions follow the links and carry a list
 * of names already met, so that a loop of links ends.
 */
#include "wsk_links.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libksm_cat.h"
#include "wsk_mail.h"

namespace {
std::string first_word(const char *line)
{
    while (*line && std::isspace(static_cast<unsigned char>(*line)))
        ++line;
    const char *end = line;
    while (*end && !std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return std::string(line, end);
}

// LINE less the white space around it, when that is a workspace's name (a path or host:path)
// with white space inside; "" otherwise.
std::string whole_line_ws(const char *line)
{
    std::string s = line;
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    s = s.substr(b, e - b);
    // A name without inner white space needs no look at the disk, since first_word gives the same
    // result.
    bool inner = false;
    for (unsigned char c : s)
        inner = inner || std::isspace(c);
    if (!inner)
        return "";
    std::string path = s;
    // A host:path must be turned into a local path before it can be tested; if that fails, the
    // caller falls back to the first word.
    if (s[0] != '/' && s.find(':') != std::string::npos) {
        char local[WSK_PATH_MAX];
        if (!wsk_netpath_to_path(s.c_str(), local))
            return "";
        path = local;
    }
    struct stat st;
    // The metadata directory decides. "/w/my proj" is taken whole if it has one; for "/w/a note"
    // without one the result is "", and the caller uses "/w/a".
    return ::stat((path + "/" + WSK_METADATA_DIR).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? s : "";
}

Wsk_errp read_first(Wsk_metadata *md, std::unique_ptr<Wsk_workspace> &out)
{
    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist);
    if (Wsk_errp e = md->get_contents(list.get()))
        return e;
    // The list goes away on return, so the caller gets a copy of the first entry. With an empty
    // list OUT is left as it was.
    if (!list->empty())
        out = Wsk_wslist::item(list->first())->copy();
    return nullptr;
}

// Full path of PROG along PATH; "" when it is not there.
std::string find_in_path(const char *prog)
{
    const char *path = std::getenv("PATH");
    if (!path)
        return "";
    std::string all = path;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = all.find(':', start);
        // An empty part of PATH means the current directory: "/bin::/x" is searched as "/bin", "."
        // and "/x". A colon at the end adds "." as the last part.
        std::string dir = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.empty())
            dir = ".";
        std::string cand = dir + "/" + prog;
        struct stat st;
        if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0)
            return cand;
        if (colon == std::string::npos)
            return "";
        start = colon + 1;
    }
}
}

// --- metadata classes ---

Wsk_errp Wsk_md_parent::parse(const char *line, void **entry, Wsk_strlist *)
{
    *entry = nullptr;
    // The object is handed to the caller by release only after a good parse. On an error it is
    // freed here and the entry stays null.
    auto ws = std::make_unique<Wsk_workspace>();
    if (Wsk_errp e = parse_parent_child_line(ws.get(), line))
        return e;
    *entry = ws.release();
    return nullptr;
}

Wsk_errp Wsk_md_children::parse(const char *line, void **entry, Wsk_strlist *)
{
    *entry = nullptr;
    auto ws = std::make_unique<Wsk_workspace>();
    if (Wsk_errp e = parse_parent_child_line(ws.get(), line))
        return e;
    *entry = ws.release();
    return nullptr;
}

Wsk_errp Wsk_md_nqrparent::parse(const char *line, void **entry, Wsk_strlist *)
{
    *entry = nullptr;
    std::unique_ptr<Wsk_workspace> ws;
    if (Wsk_errp e = wsk_build_ws_for_env(line, ws))
        return e;
    *entry = ws.release();
    return nullptr;
}

Wsk_errp Wsk_ws_nqrparent::new_md_parent(Wsk_workspace *ws, std::unique_ptr<Wsk_md_parent> &out)
{
    // get_parent_from, set_parent and remove_parent reach their file through this override, so for
    // this class they work on nqrparent. A null WS stands for this workspace.
    std::unique_ptr<Wsk_md_nqrparent> md;
    if (Wsk_errp e = (ws ? ws : this)->get_md_nqrparent(md))
        return e;
    out = std::move(md);
    return nullptr;
}

Wsk_errp Wsk_workspace::get_md_parent(std::unique_ptr<Wsk_md_parent> &out) { return make_md(out); }
Wsk_errp Wsk_workspace::get_md_nqrparent(std::unique_ptr<Wsk_md_nqrparent> &out) { return make_md(out); }
Wsk_errp Wsk_workspace::get_md_children(std::unique_ptr<Wsk_md_children> &out) { return make_md(out); }

Wsk_errp parse_parent_child_line(Wsk_workspace *ws, const char *line)
{
    // The first word, unless the whole line names a workspace whose root has blanks in it.
    std::string word = whole_line_ws(line);
    if (word.empty())
        word = first_word(line);
    // Only a word that has a colon and does not start with a slash is a network name; "/w/a:b" is
    // a plain path.
    if (!word.empty() && word[0] != '/' && word.find(':') != std::string::npos) {
        char local[WSK_PATH_MAX];
        if (wsk_netpath_to_path(word.c_str(), local)) {
            if (Wsk_errp e = ws->set_name(local))
                return e;
        } else {
            // An unreachable workspace is still a valid entry, not an error, so its link can be
            // listed and removed.
            ws->set_unreachable(word.c_str());
        }
        ws->set_netpath(word.c_str());
        return nullptr;
    }
    return ws->set_name(word.c_str());
}

Wsk_errp wsk_build_ws_for_env(const char *line, std::unique_ptr<Wsk_workspace> &out)
{
    // The first character, the "*", is dropped: "*x1" gives "/nqr/br.x1/vcs". The test keeps an
    // empty line from being read past its end.
    std::string root = std::string("/nqr/br.") + (line[0] ? line + 1 : "") + "/vcs";
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(root.c_str(), &err);
    if (err)
        return err;
    ws->set_netname(line);
    ws->set_nqr_options();
    out = std::move(ws);
    return nullptr;
}

bool wsk_ws_nested(const char *a, const char *b, std::string *longer, std::string *shorter)
{
    if (!a || !b)
        return false;
    std::string p = a, c = b, lo, sh;
    // Finds which name is the start of the other. Two equal names pass here, but the length test
    // below turns them away.
    if (p.compare(0, c.size(), c) == 0)
        lo = p, sh = c;
    else if (c.compare(0, p.size(), p) == 0)
        lo = c, sh = p;
    else
        return false;
    // The longer name must go on with a slash. "/w/a" and "/w/a/sub" are nested, while "/w/a" and
    // "/w/ab" only share their first letters.
    if (lo.size() <= sh.size() || lo[sh.size()] != '/')
        return false;
    if (longer)
        *longer = lo;
    if (shorter)
        *shorter = sh;
    return true;
}

bool wsk_nqr_branch_lookup(const char *id, std::string &name, std::string &host)
{
    std::string prog = find_in_path("ypmatch");
    if (prog.empty())
        return false;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        // If the write end already is descriptor 1, dup2 changes nothing and closing it would lose
        // the output.
        if (fds[1] != 1)
            ::close(fds[1]);
        const char *argv[] = {"ypmatch", id, "nqr.branch.byid", nullptr};
        ::execv(prog.c_str(), const_cast<char *const *>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end had to be closed first, or the read would never see the end. All
    // output is read before the wait, since a child blocked on a full pipe would never exit.
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // The wait only collects the child. Its status is not used: a command that could not run
    // leaves no output, and the scan below then fails.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string first = out.substr(0, out.find('\n'));
    char w1[WSK_PATH_MAX], w2[WSK_PATH_MAX];
    // The key is skipped, so "k1 main hosta" gives the name "main" and the host "hosta". Fewer
    // than three words count as not found.
    if (std::sscanf(first.c_str(), "%*s %1023s %1023s", w1, w2) != 2)
        return false;
    name = w1;
    host = w2;
    return true;
}

// --- link operations of the workspace ---

Wsk_errp Wsk_workspace::get_parent_from(bool with_nqr, std::unique_ptr<Wsk_workspace> &out)
{
    out.reset();
    if (!exists())
        return nullptr;
    // Goes through the virtual new_md_parent, so a derived class can choose the file that is read
    // first.
    std::unique_ptr<Wsk_md_parent> md;
    if (Wsk_errp e = new_md_parent(this, md))
        return e;
    if (Wsk_errp e = read_first(md.get(), out))
        return e;
    if (out || !with_nqr)
        return nullptr;
    std::unique_ptr<Wsk_md_nqrparent> nqr;
    if (Wsk_errp e = get_md_nqrparent(nqr))
        return e;
    return read_first(nqr.get(), out);
}

Wsk_errp Wsk_workspace::get_parent(std::unique_ptr<Wsk_workspace> &out) { return get_parent_from(true, out); }

Wsk_errp Wsk_workspace::get_wsk_parent(std::unique_ptr<Wsk_workspace> &out) { return get_parent_from(false, out); }

Wsk_errp Wsk_workspace::get_children(Wsk_list_ptr<Wsk_wslist> &out)
{
    out.reset(new Wsk_wslist);
    if (!exists())
        return nullptr;
    std::unique_ptr<Wsk_md_children> md;
    if (Wsk_errp e = get_md_children(md))
        return e;
    return md->get_contents(out.get());
}

Wsk_errp Wsk_workspace::check_link_name() const
{
    // The name tested is the network name when there is one, as that is what set_parent and
    // add_child write.
    const std::string name = netname_.empty() ? wsname_ : netname_;
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // A name takes one line, so a newline would split it. Blanks at the ends would be lost on
    // reading: "/w/a " comes back as "/w/a". An empty name passes.
    if (name.find_first_of("\n#") != std::string::npos || (!name.empty() && (name.back() == '\\' ||
                                                                             blank(name.front()) || blank(name.back()))))
        return wsk_make_err(WSK_E_UNUSABLE_NAME, EINVAL, libksm_text(KSM_CANNOT_ACCESS_WS), name.c_str());
    return nullptr;
}

Wsk_errp Wsk_workspace::set_parent(Wsk_workspace *parent)
{
    if (!parent || parent->is_not_real() || is_not_real())
        return nullptr;
    if (Wsk_errp e = parent->check_link_name())
        return e;
    if (!exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_PARENT_WS_MISSING), wsname() ? wsname() : "");
    std::string longer, shorter;
    // The roots may not lie inside each other in either direction; the message names the inner one
    // first.
    if (wsk_ws_nested(parent->get_absname(), get_absname(), &longer, &shorter))
        return wsk_make_err(WSK_E_NESTED_WORKSPACE, 0, libksm_text(KSM_WS_NESTED), longer.c_str(), shorter.c_str());
    std::unique_ptr<Wsk_md_parent> md;
    if (Wsk_errp e = new_md_parent(this, md))
        return e;
    return md->add_line(parent->netname());
}

Wsk_errp Wsk_workspace::add_child(Wsk_workspace *child)
{
    if (!child || child->is_not_real() || is_not_real())
        return nullptr;
    if (!exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_CHILD_WS_MISSING), wsname() ? wsname() : "");
    if (Wsk_errp e = child->check_link_name())
        return e;
    std::unique_ptr<Wsk_md_children> md;
    if (Wsk_errp e = get_md_children(md))
        return e;
    return md->add_line(child->netname());
}

bool Wsk_workspace::names_child(const Wsk_workspace *child)
{
    Wsk_list_ptr<Wsk_wslist> children;
    // When the children cannot be read the answer is true, so a caller must not take true as proof
    // that the line is there.
    if (Wsk_errp e = get_children(children))
        return true;
    for (Wsk_listelem *el = children->first(); el != children->end(); el = el->next)
        if (Wsk_wslist::item(el)->compare(child))
            return true;
    return false;
}

Wsk_errp Wsk_workspace::remove_parent()
{
    std::unique_ptr<Wsk_md_parent> md;
    if (Wsk_errp e = new_md_parent(this, md))
        return e;
    // Follows the order in which get_parent_from reads: a parent file counts before nqrparent, so
    // only the one in force is removed.
    if (md->exists())
        return md->remove();
    std::unique_ptr<Wsk_md_nqrparent> nqr;
    if (Wsk_errp e = get_md_nqrparent(nqr))
        return e;
    return nqr->remove();
}

Wsk_errp Wsk_workspace::remove_child(Wsk_workspace *child)
{
    if (!child || !child->netname())
        return nullptr;
    std::unique_ptr<Wsk_md_children> md;
    if (Wsk_errp e = get_md_children(md))
        return e;
    int found = 0;
    if (Wsk_errp e = md->delete_line(child->netname(), &found))
        return e;
    char net[WSK_PATH_MAX];
    // The line may have been written as host:path while this name is a plain path, so a miss is
    // tried again in that form. Finding neither is not an error.
    if (!found && child->netname()[0] == '/' && wsk_path_to_netpath(child->netname(), net))
        return md->delete_line(net, &found);
    return nullptr;
}

Wsk_errp Wsk_workspace::reparent(Wsk_workspace *new_parent, bool force)
{
    // This and the checks below come before the first change, so a refusal leaves all link files
    // as they were.
    if (new_parent && wsname_ == (new_parent->wsname() ? new_parent->wsname() : ""))
        return wsk_make_err(WSK_E_REPARENT_TO_ITSELF, 0, "%s", libksm_text(KSM_REPARENT_TO_ITSELF));
    if (new_parent) {
        // Both names go into a link file: refuse before anything changes.
        for (const Wsk_workspace *w : {static_cast<const Wsk_workspace *>(this), static_cast<const Wsk_workspace *>(new_parent)})
            if (Wsk_errp e = w->check_link_name())
                return e;
        std::string longer, shorter;
        if (wsk_ws_nested(new_parent->get_absname(), get_absname(), &longer, &shorter))
            return wsk_make_err(WSK_E_NESTED_WORKSPACE, 0, libksm_text(KSM_REPARENT_NESTED), longer.c_str(),
                                shorter.c_str());
    }

    std::unique_ptr<Wsk_workspace> old;
    // With force, a parent that cannot be read is treated as no parent, which lets a damaged link
    // be replaced.
    if (Wsk_errp e = get_parent(old)) {
        if (!force)
            return e;
        old.reset();
    }
    // A parent that is gone has no children file to update, so the steps below skip it.
    if (old && !old->exists())
        old.reset();

    if (old) {
        // Force also passes over a failure here; the old parent may then still list this child.
        if (Wsk_errp e = old->remove_child(this))
            if (!force)
                return e;
    }
    if (new_parent) {
        // Force does not cover this step: without the new parent's entry the link would be
        // one-sided. The old parent gets its entry back before the error is returned.
        if (Wsk_errp e = new_parent->add_child(this)) {
            if (old)
                old->add_child(this);
            return e;
        }
    }
    // Reverses the two changes to the children files, for failures after both were made. Its own
    // errors are ignored so that the caller sees the first one.
    auto undo = [&] {
        if (old)
            old->add_child(this);
        if (new_parent)
            new_parent->remove_child(this);
    };
    if (Wsk_errp e = remove_parent()) {
        if (!force) {
            undo();
            return e;
        }
    }
    // With a null new parent the work ends with the removals, which leaves this workspace without
    // a parent.
    if (new_parent) {
        if (Wsk_errp e = set_parent(new_parent)) {
            undo();
            return e;
        }
    }
    // The mail goes out after the links are changed, so an error from it does not mean that the
    // reparent was undone.
    return wsk_mail_reparent(this, new_parent);
}

void Wsk_workspace::print_wsname(int depth) const
{
    for (int i = 0; i < depth; ++i)
        std::fputs("  ", stdout);
    const char *net = netname();
    std::string name, host;
    // A name starting with "*" is an older branch, looked up by the id after the star. If the
    // look-up fails, the plain workspace name is printed.
    if (net && net[0] == '*' && wsk_nqr_branch_lookup(net + 1, name, host))
        std::printf(libksm_text(KSM_NQR_ENVIRONMENT), name.c_str(), host.c_str());
    else
        std::printf("%s\n", wsname() ? wsname() : "");
}

namespace {
void print_parents(Wsk_workspace *ws, bool recursive, int depth, std::vector<std::string> &seen)
{
    std::unique_ptr<Wsk_workspace> parent;
    if (Wsk_errp e = ws->get_parent(parent)) {
        e->print();
        return;
    }
    if (!parent)
        return;
    parent->print_wsname(depth);
    // The test follows the printing, so the parent that closes a loop is shown once more before
    // the walk stops. That makes the loop visible in the output.
    std::string key = parent->netpath() ? parent->netpath() : (parent->wsname() ? parent->wsname() : "");
    for (const auto &s : seen)
        if (s == key)
            return;  // a loop of parents
    seen.push_back(key);
    if (recursive)
        print_parents(parent.get(), true, depth + 1, seen);
}

void print_kids(Wsk_wslist *list, bool recursive, int depth, std::vector<std::string> &seen)
{
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        Wsk_workspace *child = Wsk_wslist::item(e);
        child->print_wsname(depth);
        if (!recursive)
            continue;
        // Without a network path the workspace name serves as the key. A child already on the way
        // down is printed but not opened again.
        std::string key = child->netpath() ? child->netpath() : (child->wsname() ? child->wsname() : "");
        bool loop = false;
        for (const auto &s : seen)
            loop = loop || s == key;
        if (loop)
            continue;
        seen.push_back(key);
        Wsk_list_ptr<Wsk_wslist> kids;
        // An error in one child is printed and the walk goes on with the next, so one bad
        // workspace does not hide the others.
        if (Wsk_errp err = child->get_children(kids))
            err->print();
        else
            print_kids(kids.get(), true, depth + 1, seen);
        // The list holds only the path from the top to here. Taking the child off again lets it be
        // opened under another parent too.
        seen.pop_back();
    }
}
}

Wsk_errp Wsk_workspace::print_parent(bool recursive, int depth)
{
    std::unique_ptr<Wsk_workspace> parent;
    if (Wsk_errp e = get_parent(parent))
        return e;
    if (!parent)
        return nullptr;
    parent->print_wsname(depth);
    if (recursive) {
        // Starts with this workspace and the parent just printed, so that a chain leading back to
        // either ends there.
        std::vector<std::string> seen{netpath() ? netpath() : "", parent->netpath() ? parent->netpath() : ""};
        print_parents(parent.get(), true, depth + 1, seen);
    }
    return nullptr;
}

Wsk_errp Wsk_workspace::print_children(bool recursive, int depth)
{
    Wsk_list_ptr<Wsk_wslist> kids;
    if (Wsk_errp e = get_children(kids))
        return e;
    // The starting workspace is on the list from the outset, so a descendant that names it as a
    // child does not start the walk over.
    std::vector<std::string> seen{netpath() ? netpath() : ""};
    print_kids(kids.get(), recursive, depth, seen);
    return nullptr;
}
