/*
 * Puts two versions of an SCCS file, and their common ancestor where there is one, on disk as a
 * Pair_request for a comparison or merge display. Both prepare functions check the SIDs, fetch the
 * versions and then settle the ancestor, which may share a file with one of the sides. Failed
 * commands collect in the request's failed list, and one failure is enough to remove the temporary
 * files already made. The temp flags tell such files from the user's working file, which must not
 * be deleted. The Merge_gui that takes a finished request also takes over its temporary files.
 */
#include "rlDeltaPair.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>
#include <tuple>
#include <unistd.h>

#include "rlUtil.h"

namespace {
// The result also serves as a format string below, so a translation has to keep the same %s
// conversions.
const char *tr(const char *text) { return dgettext("revlens", text); }

// The first snprintf only measures; the 1 added is for the terminating null. The arguments go
// through C varargs, so strings must be passed as c_str().
template <class... A> std::string format(const char *fmt, A... args)
{
    std::vector<char> buf(std::snprintf(nullptr, 0, fmt, args...) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, args...);
    return buf.data();
}

std::string label(const std::string &base, const std::string &sid)
{
    return format(tr("%s  --%s--"), base.c_str(), sid.c_str());
}

std::string current_label(const std::string &base) { return format(tr("%s  --Current--"), base.c_str()); }

// Version SID of FILE, keywords unexpanded, in a new 0600 file of /tmp; "" when it failed.
std::string copy_of(Sfile &file, const std::string &sid, Pair_request &r)
{
    std::string name;
    const int fd = rl_make_temp(name);
    if (fd < 0) {
        r.failed.push_back(Sccs_cmd::refused({"get"}, "Error:  Cannot create a temporary file\n"));
        return "";
    }
    // The call gets the open descriptor as well as the name; the descriptor is closed straight
    // after, whether or not the command succeeded.
    Sccs_cmd c = file.get_clear_file(sid, "-k", fd, name);
    ::close(fd);
    // The file is removed here because the "" returned leaves the request no name by which to
    // remove it later.
    if (c.ret_stat != 0) {
        ::unlink(name.c_str());
        r.failed.push_back(std::move(c));
        return "";
    }
    return name;
}

// Refuses the request unless both SIDs are SIDs.
bool checked(const std::string &a, const std::string &b, Pair_request &r)
{
    // Both SIDs are looked at even if the first is bad, so that each bad one is reported.
    for (const std::string *sid : {&a, &b})
        if (!valid_sid(*sid))
            r.failed.push_back(Sccs_cmd::refused({"get", "-r" + *sid}, "Error:  Invalid SID '" + *sid + "'\n"));
    return r.failed.empty();
}

void fill_ancestor(Sfile &file, const std::string &ancestor, const std::string &s1, const std::string &s2,
                   Pair_request &r)
{
    // No ancestor leaves the field empty; a comparison goes on without one.
    if (ancestor.empty())
        return;
    // An ancestor that is itself one of the two versions needs no third fetch: for 1.2 and 1.4
    // with ancestor 1.2 the left file serves twice. The flag is copied with the name, so a working
    // file stays marked as not temporary.
    if (ancestor == s1) {
        r.ancestor = r.left;
        r.ancestor_temp = r.left_temp;
    } else if (ancestor == s2) {
        r.ancestor = r.right;
        r.ancestor_temp = r.right_temp;
    } else {
        r.ancestor = copy_of(file, ancestor, r);
        r.ancestor_temp = !r.ancestor.empty();
    }
}

// Stands in while no display is set. It still has to remove the temporary files, since nobody else
// receives the request.
class Dropping_gui : public Merge_gui {
public:
    Merge_outcome diff_two_deltas(const Pair_request &r) override { return drop(r); }
    Merge_outcome merge_two_deltas(const Pair_request &r) override { return drop(r); }

private:
    static Merge_outcome drop(const Pair_request &r)
    {
        r.remove_temporaries();
        return Merge_outcome::not_shown;
    }
};

// Not owned: the object set here must outlive its use, or be replaced by null, which brings the
// dropping one back.
Merge_gui *merge_gui = nullptr;
}  // namespace

std::vector<std::string> Pair_request::temporaries() const
{
    std::vector<std::string> names;
    // A file shared by the ancestor and a side is listed once, so it is unlinked once.
    for (auto [name, temp] : {std::pair{&ancestor, ancestor_temp}, {&left, left_temp}, {&right, right_temp}})
        if (temp && !name->empty() && std::find(names.begin(), names.end(), *name) == names.end())
            names.push_back(*name);
    return names;
}

// Only the files go; the names and flags in the request stay as they were.
void Pair_request::remove_temporaries() const
{
    for (const std::string &name : temporaries())
        ::unlink(name.c_str());
}

Merge_gui &get_merge_gui()
{
    static Dropping_gui dropping;
    return merge_gui ? *merge_gui : dropping;
}

void set_merge_gui(Merge_gui *gui) { merge_gui = gui; }

void merge_order(std::string &a, std::string &b)
{
    const Sid_parts pa = get_sid_info(a), pb = get_sid_info(b);
    const bool a_trunk = pa.branch == 0 && pa.sequence == 0;
    const bool a_greater = std::tie(pa.release, pa.level, pa.branch, pa.sequence) >
                           std::tie(pb.release, pb.level, pb.branch, pb.sequence);
    if (a_trunk || (pb.branch != 0 && a_greater))
        std::swap(a, b);
}

Pair_request prepare_comparison(Sfile &file, const std::string &s1, const std::string &s2)
{
    Pair_request r;
    // After a bad SID the request holds only the refusals; without a delta tree it comes back with
    // no files and no failures.
    if (!checked(s1, s2, r) || !file.tree())
        return r;
    const std::string base = file.get_basename();
    const std::string *edited = file.pfile_present() ? file.checked_out_sid() : nullptr;
    // SIDs for the ancestor search. The next delta is not in the tree yet, so the SID that was
    // checked out takes its place: with 1.3 checked out, comparing 1.4 with 1.3 searches from 1.3
    // and 1.3.
    std::string from1 = s1, from2 = s2;
    if (edited && file.is_next_delta(s1)) {
        // The working file itself holds the coming delta; left_temp stays false, which protects it
        // from removal.
        r.left = file.filename();
        r.left_label = current_label(base);
        from1 = *edited;
    } else {
        r.left = copy_of(file, s1, r);
        r.left_temp = !r.left.empty();
        r.left_label = label(base, s1);
    }
    // The left side has first claim, so the working file appears on one side at most.
    if (edited && !file.is_next_delta(s1) && file.is_next_delta(s2)) {
        r.right = file.filename();
        r.right_label = current_label(base);
        from2 = *edited;
    } else {
        r.right = copy_of(file, s2, r);
        r.right_temp = !r.right.empty();
        r.right_label = label(base, s2);
    }
    if (r.failed.empty())
        fill_ancestor(file, file.tree()->get_common_ancestor(from1, from2), s1, s2, r);
    // A request with failures keeps its names, but the temporary files behind them are gone.
    if (!r.failed.empty())
        r.remove_temporaries();
    return r;
}

// Reports in three ways: ERROR for a merge that cannot be done, failed for commands that went
// wrong, otherwise a filled request. Without a delta tree all of them stay empty.
Pair_request prepare_merge(Sfile &file, std::string a, std::string b, std::string &error)
{
    Pair_request r;
    error.clear();
    if (!file.tree())
        return r;
    // Filled in before the check and the ordering, so the default SID passes through both like a
    // given one.
    if (b.empty())
        b = file.tree()->default_sid();
    if (!checked(a, b, r))
        return r;
    // From here on a and b are in merge order, so left, first_sid and the labels may not match the
    // order the caller gave.
    merge_order(a, b);
    // This and the ancestor test come before any copy is made, so their early returns leave
    // nothing to remove.
    if (file.pfile_present()) {
        error = tr("File is checked out.\nPlease check it in before merging.");
        return r;
    }
    const std::string ancestor = file.tree()->get_common_ancestor(a, b);
    if (ancestor.empty()) {
        error = tr("Could not merge deltas:\nThere is no common ancestor.");
        return r;
    }
    const std::string base = file.get_basename();
    r.left = copy_of(file, a, r);
    // Fetched even if the first copy failed, so that both failures can be reported together.
    r.right = copy_of(file, b, r);
    r.left_temp = !r.left.empty();
    r.right_temp = !r.right.empty();
    r.left_label = label(base, a);
    r.right_label = label(base, b);
    r.file = file.filename();
    r.first_sid = a;
    r.second_sid = b;
    if (r.failed.empty())
        fill_ancestor(file, ancestor, a, b, r);
    if (!r.failed.empty())
        r.remove_temporaries();
    return r;
}
