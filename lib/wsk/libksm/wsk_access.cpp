/*
 * Decides whether a user may carry out a named operation on a workspace, from a text file whose
 * entries pair an operation with the users and netgroups it admits or refuses. A check enters
 * through wsk_check_access or wsk_check_access_warning, gets its table row and login name in
 * check, then goes to Wsk_workspace::access_granted, which reads the file through Wsk_md_access
 * and asks the matching Wsk_access entry. An operation the list lacks falls back on
 * wsk_acl_get_default, which also supplies the lines of a newly created file. Two pieces of state
 * are shared by the whole file: the replaceable lookup functions in netgroup_ops and the
 * creator_unknown flag.
 */
#include "wsk_access.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libksm_cat.h"
#include "libutil_cat.h"
#include "wsk_hash.h"

namespace {
struct Operation {
    const char *name;
    // Picks the default entry: true admits the workspace's creator alone, false admits everyone.
    bool creator_only;
    // Message number for the refusal that wsk_check_access returns as an error; warning_msg is its
    // counterpart for wsk_check_access_warning, which lets the caller go on.
    int error_msg;
    int warning_msg;
};

// A row here does three jobs: it makes the name acceptable to check, gives it a default, and adds
// a line to a newly created file, in this order.
constexpr Operation operations[] = {
    {"ferryin-from", false, KSM_ACCESS_DENIED_FERRYIN_FROM, KSM_ACCESS_WARN_FERRYIN_FROM},
    {"ferryin-to", true, KSM_ACCESS_DENIED_FERRYIN_TO, KSM_ACCESS_WARN_FERRYIN_TO},
    {"ferryout-from", false, KSM_ACCESS_DENIED_FERRYOUT_FROM, KSM_ACCESS_WARN_FERRYOUT_FROM},
    {"ferryout-to", false, KSM_ACCESS_DENIED_FERRYOUT_TO, KSM_ACCESS_WARN_FERRYOUT_TO},
    {"undo", false, KSM_ACCESS_DENIED_UNDO, KSM_ACCESS_WARN_UNDO},
    {"workspace-delete", true, KSM_ACCESS_DENIED_DELETE, KSM_ACCESS_WARN_DELETE},
    {"workspace-move", true, KSM_ACCESS_DENIED_MOVE, KSM_ACCESS_WARN_MOVE},
    {"workspace-reparent", true, KSM_ACCESS_DENIED_REPARENT, KSM_ACCESS_WARN_REPARENT},
    {"workspace-reparent-to", false, KSM_ACCESS_DENIED_REPARENT_TO, KSM_ACCESS_WARN_REPARENT_TO},
};

const Operation *find_op(const char *name)
{
    // A null name counts as unknown, so check can turn it into an error instead of passing null to
    // strcmp.
    if (!name)
        return nullptr;
    for (const auto &op : operations)
        if (!std::strcmp(op.name, name))
            return &op;
    return nullptr;
}

// Set when a default named "-" for an unknown creator; reported by create_default_file.
bool creator_unknown = false;

int system_innetgr(const char *netgroup, const char *host, const char *user, const char *domain)
{
    return ::innetgr(netgroup, host, user, domain);
}

std::string system_hostname()
{
    struct utsname u;
    if (::uname(&u) == 0 && u.nodename[0])
        return u.nodename;
    // The buffer starts zeroed and the call is told one byte less than its size, so a name cut to
    // fit still ends in a null byte.
    char buf[256] = "";
    if (::gethostname(buf, sizeof buf - 1) == 0)
        return buf;
    return "";
}

std::string system_domain()
{
    char buf[256] = "";
    if (::getdomainname(buf, sizeof buf - 1) != 0)
        return "";
    std::string d = buf;
    // Linux reports an unset domain as the text "(none)"; it becomes empty here so that
    // in_netgroup skips its domain lookups.
    return d == "(none)" ? "" : d;
}

Wsk_netgroup_ops netgroup_ops = {system_innetgr, system_hostname, system_domain};

Wsk_strlist_ptr copy_strlist(const Wsk_strlist *from)
{
    // Null stays null rather than turning into an empty list; for values, either form means no
    // restriction.
    if (!from)
        return nullptr;
    return Wsk_strlist_ptr(static_cast<Wsk_strlist *>(from->copy()));
}

std::string join_values(const Wsk_strlist *values)
{
    std::string out;
    if (!values)
        return out;
    // Values alice and bob become "alice:bob"; the colon is one of the separators parse splits on,
    // so the text can be read back.
    for (Wsk_listelem *e = values->first(); e != values->end(); e = e->next) {
        if (!out.empty())
            out += ":";
        out += Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
    }
    return out;
}

// USER is in NETGROUP, or NETGROUP names this host, for the secure-RPC domain DOMAIN.
bool in_netgroup(const char *netgroup, const char *user, const std::string &host, const std::string &domain)
{
    // To innetgr a null field matches anything, so the user is asked about with any host, and then
    // the host with any user. Through the second lookup a netgroup that lists this machine admits
    // whoever is working on it.
    if (!domain.empty()) {
        if (netgroup_ops.innetgr(netgroup, nullptr, user, domain.c_str()))
            return true;
        if (!host.empty() && netgroup_ops.innetgr(netgroup, host.c_str(), nullptr, domain.c_str()))
            return true;
    }
    // Last try, by user alone and in any domain; without a domain name this is the sole lookup and
    // the host plays no part.
    return netgroup_ops.innetgr(netgroup, nullptr, user, nullptr);
}
}

void wsk_acl_set_netgroup_ops(const Wsk_netgroup_ops *ops)
{
    // All three members are set on each call, so a null OPS, or a null member in it, brings back
    // the system function whatever an earlier call had installed.
    netgroup_ops.innetgr = ops && ops->innetgr ? ops->innetgr : system_innetgr;
    netgroup_ops.hostname = ops && ops->hostname ? ops->hostname : system_hostname;
    netgroup_ops.domain = ops && ops->domain ? ops->domain : system_domain;
}

// --- Wsk_access ---

Wsk_access::Wsk_access(const Wsk_strlist *cmts, const char *operation, const Wsk_strlist *values)
    : cmts_(copy_strlist(cmts)), operation_(operation ? operation : ""), values_(copy_strlist(values))
{
}

void Wsk_access::set_cmts(const Wsk_strlist *cmts) { cmts_ = copy_strlist(cmts); }

void Wsk_access::set_values(const Wsk_strlist *values) { values_ = copy_strlist(values); }

std::unique_ptr<Wsk_access> Wsk_access::copy() const
{
    return std::make_unique<Wsk_access>(cmts_.get(), operation_.c_str(), values_.get());
}

// Nonzero means equal. Comments are left out of the comparison, and a null value list equals an
// empty one, since access treats both as open to everyone.
int Wsk_access::compare(const Wsk_access *other) const
{
    if (!other || operation_ != other->operation_)
        return 0;
    if (!values_ || !other->values_)
        return (!values_ || values_->empty()) && (!other->values_ || other->values_->empty());
    return values_->compare(other->values_.get());
}

void Wsk_access::print() const
{
    if (cmts_)
        for (Wsk_listelem *e = cmts_->first(); e != cmts_->end(); e = e->next)
            if (Wsk_strlist::text(e) && *Wsk_strlist::text(e))
                std::printf("%s\n", Wsk_strlist::text(e));
    std::printf("operation: %s\t", operation_.c_str());
    if (values_)
        for (Wsk_listelem *e = values_->first(); e != values_->end(); e = e->next)
            if (Wsk_strlist::text(e) && *Wsk_strlist::text(e))
                std::printf("%s ", Wsk_strlist::text(e));
    std::printf("\n");
}

// Returns 1 to admit, 0 to refuse. Values are tried in file order and the first that matches
// decides: with "-bob @staff" bob is refused even as a member of staff, while "@staff -bob" admits
// him.
int Wsk_access::access(const char *user) const
{
    if (!values_ || values_->empty())
        return 1;
    // A lone "-" admits nobody; wsk_acl_get_default writes it when the creator is unknown.
    if (values_->count() == 1 && !std::strcmp(Wsk_strlist::text(values_->first()), "-"))
        return 0;
    // An entry without values has already admitted a null user above; from here on a name is
    // needed for the comparisons.
    if (!user)
        return 0;
    bool looked_up = false;
    std::string host, domain;
    // Host and domain are fetched at the first netgroup value and kept for the rest of the loop,
    // so an entry of plain user names never asks for them.
    auto member = [&](const char *group) {
        if (!looked_up) {
            host = netgroup_ops.hostname();
            domain = netgroup_ops.domain();
            looked_up = true;
        }
        return in_netgroup(group, user, host, domain);
    };
    for (Wsk_listelem *e = values_->first(); e != values_->end(); e = e->next) {
        const char *v = Wsk_strlist::text(e);
        if (!v || !*v)
            continue;
        if (v[0] == '@') {
            if (member(v + 1))
                return 1;
        } else if (v[0] == '-') {
            // A refused netgroup refuses its members, as the file's own comment says.
            if (v[1] == '@' ? member(v + 2) : !std::strcmp(v + 1, user))
                return 0;
        } else if (!std::strcmp(v, user)) {
            return 1;
        }
    }
    // No match is a refusal, even if the entry holds nothing but refusals: "-bob" alone does not
    // admit alice.
    return 0;
}

Wsk_access *Wsk_accesslist::find_operation(const char *operation) const
{
    // If an operation is listed twice, the earlier entry wins. Null tells access_granted to use
    // the default.
    for (Wsk_listelem *e = first(); e != end(); e = e->next)
        if (!std::strcmp(item(e)->operation(), operation))
            return item(e);
    return nullptr;
}

// --- the file ---

Wsk_errp Wsk_md_access::parse(const char *line, void **entry, Wsk_strlist *comments)
{
    *entry = nullptr;
    const char *p = line;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // The operation name ends at white space alone, while the values after it may also be split by
    // colons or commas. "undo alice:bob, @staff" gives the operation undo and the values alice,
    // bob and @staff.
    const char *end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    std::string op(p, end);
    // A temporary list: the entry's constructor makes its own copy. If it stays empty the entry
    // gets null values, which admits everyone.
    Wsk_strlist_ptr values(new Wsk_strlist);
    auto separator = [](char c) { return c == ':' || c == ',' || c == ' ' || c == '\t'; };
    for (p = end; *p;) {
        while (*p && (separator(*p) || std::isspace(static_cast<unsigned char>(*p))))
            ++p;
        const char *start = p;
        while (*p && !separator(*p) && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p > start)
            values->add_copy(std::string(start, p).c_str());
    }
    *entry = new Wsk_access(comments && !comments->empty() ? comments : nullptr, op.c_str(),
                            values->empty() ? nullptr : values.get());
    return nullptr;
}

Wsk_errp Wsk_md_access::conversion()
{
    // Just a version 1 file is converted in place, by overwriting its first line; other versions
    // go to the base class.
    if (file_version() != 1)
        return Wsk_metadata::conversion();
    // Opened for update, not for writing, because "w" would empty the file and lose the entries.
    FILE *f = std::fopen(path(), "r+");
    if (!f)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_ACCESS_CONVERT_OPEN_FAILED), path());
    char buf[1024] = "";
    std::size_t len = 0;
    if (std::fgets(buf, sizeof buf, f))
        len = std::strcspn(buf, "\n");
    std::string line = "VERSION " + std::to_string(version());
    // The new text must fit in the old first line, or it would run over the entries below. A
    // one-digit version needs nine characters; a shorter line, or an unreadable one with length 0,
    // is left to the base class.
    if (len < line.size()) {
        std::fclose(f);
        return Wsk_metadata::conversion();
    }
    line.append(len - line.size(), ' ');  // keeps the rest of the file where it is
    // Besides going back to the start, this is the repositioning that C requires between reading
    // and writing on an update stream.
    std::rewind(f);
    Wsk_errp err = fputs_N_check(line.c_str(), f, path());
    // Closed even after a failed write, so the stream is not leaked; the write's error is the one
    // reported.
    Wsk_errp cerr = fclose_N_check(f, path());
    if (err)
        return err;
    if (cerr)
        return cerr;
    // Set after both the write and the close have succeeded, so a failed conversion leaves the old
    // version number in the object.
    file_version_ = version();
    return nullptr;
}

std::string Wsk_md_access::format_comment(const void *entry)
{
    const Wsk_strlist *c = static_cast<const Wsk_access *>(entry)->cmts();
    if (!c)
        return "";
    std::string out;
    bool any = false;
    for (Wsk_listelem *e = c->first(); e != c->end(); e = e->next) {
        const char *t = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        any = any || *t;
        out += t;
        out += "\n";
    }
    // Blank lines are kept among others that have text, but a comment made of nothing except blank
    // lines is dropped.
    return any ? out : "";
}

std::string Wsk_md_access::format_entry(const void *entry)
{
    const Wsk_access *a = static_cast<const Wsk_access *>(entry);
    std::string out = a->operation();
    int len = static_cast<int>(out.size());
    // Tabs bring the values to column 24 with stops every eight columns: "undo" has 4 characters,
    // (31 - 4) / 8 = 3 tabs, and "workspace-reparent" has 18, giving 1. Names of 24 characters or
    // more get one space.
    if (len < 24)
        out.append(static_cast<std::size_t>((31 - len) / 8), '\t');
    else
        out += " ";
    out += join_values(a->values());
    out += "\n";
    return out;
}

Wsk_errp Wsk_md_access::create_default_file()
{
    Wsk_errp err = open("w");
    if (!err)
        err = write_text(libksm_text(KSM_ACCESS_FILE_HEADER));
    if (!err)
        err = write_text(libksm_text(KSM_ACCESS_FILE_OPERATIONS));
    for (const auto &op : operations) {
        if (err)
            break;
        // Never null here, because the name comes from the table itself.
        std::unique_ptr<Wsk_access> a = wsk_acl_get_default(workspace(), op.name);
        err = write_text(format_entry(a.get()));
    }
    // Closes on the error path too; a close error is reported only if nothing failed before it.
    Wsk_errp cerr = close();
    if (!err)
        err = std::move(cerr);
    // wsk_acl_get_default raises the flag once per creator-only row, so testing it after the loop
    // gives one warning for the file instead of several. It is then cleared for the next file.
    if (creator_unknown) {
        wsk_issue_warning(WSK_E_ACCESS_DENIED, 0, "%s", libksm_text(KSM_ACCESS_OWNER_UNKNOWN));
        creator_unknown = false;
    }
    return err;
}

// Null means the operation is not in the table. A null WS is allowed and counts as having no known
// creator.
std::unique_ptr<Wsk_access> wsk_acl_get_default(Wsk_workspace *ws, const char *operation)
{
    const Operation *op = find_op(operation);
    if (!op)
        return nullptr;
    // No values means everyone is admitted.
    if (!op->creator_only)
        return std::make_unique<Wsk_access>(nullptr, op->name, nullptr);
    const char *creator = ws ? ws->get_creator() : nullptr;
    if (!creator) {
        creator = "-";
        creator_unknown = true;
    }
    Wsk_strlist values;
    values.add_copy(creator);
    auto a = std::make_unique<Wsk_access>(nullptr, op->name, &values);
    values.clear();
    return a;
}

// --- workspace operations ---

namespace {

// False for a file cut short: empty, or its last line without its newline (a missing file
// is no such file).
bool wholly_written(const char *path)
{
    // O_NONBLOCK lets the open return at once if the path is a FIFO with no writer.
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st;
    char last = '\n';
    // Only a regular file has a last byte to examine, so other kinds count as whole. A file ending
    // in "undo bob" without a newline is reported as cut short.
    bool whole = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) ||
                                          (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\n'));
    ::close(fd);
    return whole;
}

}  // namespace

Wsk_errp Wsk_workspace::get_md_access(std::unique_ptr<Wsk_md_access> &out) { return make_md(out); }

Wsk_errp Wsk_workspace::get_accesslist(Wsk_list_ptr<Wsk_accesslist> &out)
{
    // A workspace that does not exist gives success with OUT null, so callers must test the
    // pointer as well as the error.
    out.reset();
    if (!exists())
        return nullptr;
    std::unique_ptr<Wsk_md_access> md;
    if (Wsk_errp e = get_md_access(md))
        return e;
    Wsk_list_ptr<Wsk_accesslist> list(new Wsk_accesslist);
    if (Wsk_errp e = md->get_contents(list.get()))
        return e;
    // A cut line can still parse, with a wider meaning: "undo -bob" shortened to "undo" would
    // admit everyone. The list is therefore handed out only after this test.
    if (!wholly_written(md->path()))
        return wsk_make_err(WSK_E_CORRUPTED_METADATA, 0, libksm_text(KSM_MD_CORRUPTED_LINE), md->path(),
                            list->count() + 1);
    out = std::move(list);
    return nullptr;
}

Wsk_errp Wsk_workspace::access_granted(const char *operation, const char *user, int *granted)
{
    *granted = 0;
    // GRANTED is already 0, so every error return below leaves the operation refused.
    if (is_not_real()) {
        *granted = 1;
        return nullptr;
    }
    Wsk_list_ptr<Wsk_accesslist> list;
    if (Wsk_errp e = get_accesslist(list))
        return e;
    // With no entries at all everything is granted, creator-only operations included. The defaults
    // apply once the list has at least one entry: if it holds just an undo line, workspace-move is
    // still kept to the creator.
    if (!list || list->empty()) {
        *granted = 1;
        return nullptr;
    }
    Wsk_access *entry = list->find_operation(operation);
    if (!entry) {
        std::unique_ptr<Wsk_access> def = wsk_acl_get_default(this, operation);
        if (!def)
            return wsk_make_err(WSK_E_NO_ACCESS_DEFAULT, 0, libksm_text(KSM_ACCESS_NO_DEFAULT), operation);
        // The pointer is taken before release hands the entry to the list, which must outlive the
        // access call below.
        entry = def.get();
        list->add_new_data(def.release());
    }
    *granted = entry->access(user);
    return nullptr;
}

Wsk_errp Wsk_workspace::print_accesslist()
{
    Wsk_list_ptr<Wsk_accesslist> list;
    if (Wsk_errp e = get_accesslist(list))
        return e;
    if (!list)
        return wsk_make_err(WSK_E_NO_ACCESS_FILE, 0, "%s", libksm_text(KSM_ACCESS_FILE_MISSING));
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        const Wsk_access *a = Wsk_accesslist::item(e);
        // Three spaces plus padding to 26 put the values at column 29: "undo" gets 22 more spaces,
        // and 4 + 3 + 22 = 29.
        int len = static_cast<int>(std::strlen(a->operation()));
        std::printf("%s   %*s%s\n", a->operation(), len < 26 ? 26 - len : 0, "", join_values(a->values()).c_str());
    }
    return nullptr;
}

namespace {
// GRANTED for the current user; *USER_OUT gets the login name. Errors: 2007 for an unknown
// user, 2034 for an operation outside the table, those of reading the file.
Wsk_errp check(const char *operation, Wsk_workspace *ws, const Operation **op_out, std::string &user, int *granted)
{
    *granted = 0;
    // The table is consulted before the user, so an unknown operation is reported even when the
    // login name cannot be found. OP_OUT is set from here on, and callers rely on it for their
    // message after a success.
    const Operation *op = find_op(operation);
    if (!op)
        return wsk_make_err(WSK_E_NO_ACCESS_DEFAULT, 0, libksm_text(KSM_ACCESS_NO_DEFAULT), operation ? operation : "");
    *op_out = op;
    char login[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_get_user(login, nullptr))
        return e;
    user = login;
    return ws->access_granted(operation, login, granted);
}
}

Wsk_errp wsk_check_access(const char *operation, Wsk_workspace *ws)
{
    const Operation *op = nullptr;
    std::string user;
    int granted = 0;
    if (Wsk_errp e = check(operation, ws, &op, user, &granted))
        return e;
    if (granted)
        return nullptr;
    return wsk_make_err(WSK_E_ACCESS_DENIED, 0, libksm_text(op->error_msg), user.c_str(),
                        ws->wsname() ? ws->wsname() : "");
}

Wsk_errp wsk_check_access_warning(const char *operation, Wsk_workspace *ws)
{
    const Operation *op = nullptr;
    std::string user;
    int granted = 0;
    if (Wsk_errp e = check(operation, ws, &op, user, &granted)) {
        // A user without a login name gets a warning here and may go on; other failures, such as
        // an unreadable list, are still returned.
        if (e->code() != WSK_E_NO_USERNAME)
            return e;
        wsk_issue_warning(WSK_E_NO_USERNAME, 0, libutil_text(UTIL_NO_USERNAME_FOR_UID), static_cast<int>(::getuid()));
        return nullptr;
    }
    // A refusal is only reported: the function returns success, so the caller's operation
    // continues.
    if (!granted)
        wsk_issue_warning(WSK_E_ACCESS_DENIED, 0, libksm_text(op->warning_msg), user.c_str(),
                          ws->wsname() ? ws->wsname() : "");
    return nullptr;
}
