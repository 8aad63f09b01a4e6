/*
 * Keeps the read and write locks of a workspace as lines of text in a metadata file, one lock a
 * line. A Wsk_cmdlock is made either for the running command or from a line read back, and
 * Wsk_cmdlocklist decides from the locks held whether another may be added.
 * Wsk_workspace::obtain_lock joins these steps under a guard on the file: read the locks, drop
 * those of dead processes, ask the list, add the line. Release deletes the line by its text, so a
 * lock must format the same way each time.
 */
#include "wsk_cmdlock.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_path.h"

namespace {
// TEXT as one word of a lock line, as it is read back: white space becomes "_", at most 99
// bytes, and an empty text is UNKNOWN.
std::string line_word(const char *text, int unknown)
{
    // A blank inside a word would shift the fields after it when the line is split by sscanf, and
    // an empty word would drop a field. The limit of 99 matches the %99s conversions there.
    std::string w = text && *text ? text : libksm_text(unknown);
    for (char &c : w)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    if (w.size() > 99)
        w.resize(99);
    return w;
}
}

Wsk_cmdlock::Wsk_cmdlock(int type_, Wsk_workspace *ws) : type(type_), workspace(ws)
{
    command = line_word(wsk_get_base_cmdname(), KSM_LOCK_UNKNOWN_COMMAND);
    pid = static_cast<int>(::getpid());
    host = line_word(wsk_hostname(), KSM_LOCK_UNKNOWN_HOST);
    char login[WSK_PATH_MAX];
    // When wsk_get_user reports an error, login is not used and a null goes in, which line_word
    // turns into the unknown text.
    user = line_word(wsk_get_user(login, nullptr) ? nullptr : login, KSM_LOCK_UNKNOWN);
    time = static_cast<long>(std::time(nullptr));
}

Wsk_cmdlock::Wsk_cmdlock(const char *line, Wsk_workspace *ws) : workspace(ws), raw_line(line)
{
    char t[100] = "", c[100] = "", h[100] = "", u[100] = "";
    long when = 0;
    int p = -1;
    // sscanf stops at the first field it cannot read, and the later ones keep their defaults:
    // "write putback" gives an empty host and user, pid -1 and time 0. The empty texts then become
    // the unknown words, so such a lock formats differently from its line; raw_line keeps the line
    // for deleting it.
    std::sscanf(line, "%99s %99s %d %99s %99s %ld", t, c, &p, h, u, &when);
    auto or_unknown = [](const char *s, int msg) { return std::string(*s ? s : libksm_text(msg)); };
    // Any word other than "write" counts as a read lock.
    type = std::string(*t ? t : libksm_text(KSM_LOCK_UNKNOWN_TYPE)) == "write" ? WSK_WRITE_LOCK : WSK_READ_LOCK;
    command = or_unknown(c, KSM_LOCK_UNKNOWN_COMMAND);
    pid = p;
    host = or_unknown(h, KSM_LOCK_UNKNOWN_HOST);
    user = or_unknown(u, KSM_LOCK_UNKNOWN_USER);
    time = when;
}

std::string Wsk_cmdlock::format_lock_line() const
{
    // Three words of at most 99 bytes with the type, two numbers and the blanks fit well within
    // 512 bytes, so a lock of this process is not cut short.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s %s %d %s %s %ld", type_str(), command.c_str(), pid, host.c_str(),
                  user.c_str(), time);
    return buf;
}

const char *Wsk_cmdlock::type_str() const { return type == WSK_WRITE_LOCK ? "write" : "read"; }

const char *Wsk_cmdlock::i18n_type_str() const
{
    return libksm_text(type == WSK_WRITE_LOCK ? KSM_LOCK_WRITE : KSM_LOCK_READ);
}

std::string Wsk_cmdlock::format_msg(std::time_t now) const
{
    // A zero NOW means the present; a caller printing several locks passes one time so that their
    // ages agree.
    if (!now)
        now = std::time(nullptr);
    char buf[1024];
    std::string out;
    std::snprintf(buf, sizeof buf, libksm_text(KSM_LOCK_HOLDER), user.c_str(), command.c_str(), pid, host.c_str());
    out += buf;
    long age = static_cast<long>(now) - time;
    // SECONDS is what is left after whole hours, not minutes. An age of 93784 gives 1 day, 2 hours
    // and 184 seconds, and (184 + 30) / 60 rounds that to 3 minutes.
    long days = age / 86400, hours = age % 86400 / 3600, seconds = age % 3600;
    if (days >= 1) {
        std::snprintf(buf, sizeof buf, libksm_text(KSM_LOCK_DAYS), days);
        out += buf;
    }
    // Hours are also shown when zero if days were, so that the days are not followed directly by
    // minutes.
    if (hours >= 1 || days >= 1) {
        std::snprintf(buf, sizeof buf, libksm_text(KSM_LOCK_HOURS), hours);
        out += buf;
    }
    std::snprintf(buf, sizeof buf, libksm_text(KSM_LOCK_MINUTES), (seconds + 30) / 60);
    out += buf;
    return out;
}

std::unique_ptr<Wsk_cmdlock> Wsk_cmdlock::copy() const
{
    auto l = std::make_unique<Wsk_cmdlock>();
    l->type = type;
    l->command = command;
    l->pid = pid;
    l->host = host;
    l->user = user;
    l->time = time;
    // The workspace is shared with the copy, not duplicated, and must outlive both.
    l->workspace = workspace;
    l->raw_line = raw_line;
    return l;
}

// Gives 1 for equal locks and 0 otherwise, the reverse of strcmp. The workspace and raw_line are
// not compared.
int Wsk_cmdlock::compare(const Wsk_cmdlock *o) const
{
    return type == o->type && command == o->command && pid == o->pid && host == o->host && user == o->user &&
           time == o->time;
}

void Wsk_cmdlock::print() const
{
    std::printf("type\t%s\n", type_str());
    std::printf("command\t%s\n", command.c_str());
    std::printf("pid\t%d\n", pid);
    std::printf("machine\t%s\n", host.c_str());
    std::printf("user\t%s\n", user.c_str());
    std::printf("time\t%d\n", static_cast<int>(time));
    std::printf("ws\t%s\n", workspace && workspace->wsname() ? workspace->wsname() : "");
}

Wsk_errp Wsk_cmdlocklist::obtain_write_lock(Wsk_workspace *ws)
{
    // A writer needs the workspace to itself, so a single lock of either type refuses it.
    return empty() ? nullptr : deny_lock(WSK_WRITE_LOCK, ws);
}

Wsk_errp Wsk_cmdlocklist::obtain_read_lock(Wsk_workspace *ws)
{
    // Readers share the workspace; the first write lock found is enough to refuse.
    for (Wsk_listelem *e = first(); e != end(); e = e->next)
        if (item(e)->type == WSK_WRITE_LOCK)
            return deny_lock(WSK_READ_LOCK, ws);
    return nullptr;
}

Wsk_errp Wsk_cmdlocklist::deny_lock(int type, Wsk_workspace *ws)
{
    char head[2048];
    std::snprintf(head, sizeof head, libksm_text(KSM_LOCK_DENIED),
                  libksm_text(type == WSK_WRITE_LOCK ? KSM_LOCKTYPE_WRITE : KSM_LOCKTYPE_READ),
                  ws && ws->wsname() ? ws->wsname() : "");
    std::string text = head;
    std::time_t now = std::time(nullptr);
    // Lists just the holders in the way: all of them for a refused write lock, the writers alone
    // for a refused read lock.
    for (Wsk_listelem *e = first(); e != end(); e = e->next)
        if (type == WSK_WRITE_LOCK || item(e)->type == WSK_WRITE_LOCK)
            text += item(e)->format_msg(now);
    auto err = std::make_unique<Wsk_err>(static_cast<int>(text.size()));
    // The text goes in through "%s" because it holds user and host names, in which a percent sign
    // would otherwise be taken as a conversion.
    err->format_msg(WSK_E_BAD_LOCK_LINE, 0, "%s", text.c_str());
    return err;
}

Wsk_errp Wsk_md_locks::parse(const char *line, void **entry, Wsk_strlist *)
{
    *entry = new Wsk_cmdlock(line, workspace());
    return nullptr;
}

// --- workspace ---

Wsk_errp Wsk_workspace::get_md_locks(std::unique_ptr<Wsk_md_locks> &out) { return make_md(out); }

Wsk_errp Wsk_workspace::get_locks(Wsk_list_ptr<Wsk_cmdlocklist> &out)
{
    // The list is replaced before anything can fail, so OUT is never null afterwards; a workspace
    // that does not exist gives an empty list and no error.
    out.reset(new Wsk_cmdlocklist);
    if (!exists())
        return nullptr;
    std::unique_ptr<Wsk_md_locks> md;
    if (Wsk_errp e = get_md_locks(md))
        return e;
    return md->get_contents(out.get());
}

// Lines of commands of this host whose process is gone are removed (warning 2623); LOCKS is
// read again when one was.
Wsk_errp Wsk_workspace::remove_stale_locks(Wsk_md_locks &md, Wsk_list_ptr<Wsk_cmdlocklist> &locks)
{
    const char *host = wsk_hostname();
    bool removed = false;
    for (Wsk_listelem *e = locks->first(); e != locks->end(); e = e->next) {
        const Wsk_cmdlock *l = Wsk_cmdlocklist::item(e);
        // Process numbers mean something on their own host only, so locks of other hosts stay. The
        // pid must be positive, since kill takes 0 and negative numbers as groups of processes.
        // Signal 0 merely tests for existence, and errno is looked at only after kill failed:
        // ESRCH means gone, while EPERM means a live process of another user, whose lock is kept.
        if (!host || l->host != host || l->pid <= 0 || ::kill(l->pid, 0) == 0 || errno != ESRCH)
            continue;
        if (Wsk_errp err = md.delete_line(l->raw_line.c_str(), nullptr))
            return err;
        wsk_issue_warning(WSK_E_LOCK_LEFT, 0, libksm_text(KSM_STALE_LOCK_REMOVED), l->raw_line.c_str());
        removed = true;
    }
    // Reading again waits until the loop is over because get_locks replaces the list being walked.
    return removed ? get_locks(locks) : nullptr;
}

Wsk_errp Wsk_workspace::obtain_lock(int type, std::unique_ptr<Wsk_cmdlock> &out)
{
    // Success without a lock: OUT stays as it was, and release_lock accepts the null pointer.
    if (is_not_real())
        return nullptr;
    std::unique_ptr<Wsk_md_locks> md;
    if (Wsk_errp e = get_md_locks(md))
        return e;
    // Held from before the locks are read until the new line is added, so that two commands cannot
    // both find the workspace free and both lock it.
    Wsk_md_lock_guard guard(*md);
    if (guard.failed())
        return guard.error();
    Wsk_list_ptr<Wsk_cmdlocklist> locks;
    if (Wsk_errp e = get_locks(locks))
        return e;
    // Must come before the decision below, or the lock of a killed command would go on refusing
    // others.
    if (Wsk_errp e = remove_stale_locks(*md, locks))
        return e;
    Wsk_errp err;
    if (type == WSK_WRITE_LOCK) {
        err = locks->obtain_write_lock(this);
        set_writelocked(true);
    } else if (type == WSK_READ_LOCK) {
        err = locks->obtain_read_lock(this);
        set_writelocked(false);
    } else {
        return wsk_make_err(WSK_E_UNKNOWN_LOCKTYPE, 0, libksm_text(KSM_LOCK_UNKNOWN_LOCKTYPE), type,
                            get_absname() ? get_absname() : "");
    }
    if (err)
        return err;
    auto lock = std::make_unique<Wsk_cmdlock>(type, this);
    if (Wsk_errp e = md->add_line(lock->format_lock_line().c_str()))
        return e;
    out = std::move(lock);
    return nullptr;
}

Wsk_errp Wsk_workspace::release_lock(Wsk_cmdlock *lock)
{
    if (is_not_real() || !lock)
        return nullptr;
    set_writelocked(false);
    std::unique_ptr<Wsk_md_locks> md;
    if (Wsk_errp e = get_md_locks(md))
        return e;
    // The line is built afresh from the fields and has to equal the one obtain_lock added, so a
    // held lock's fields must not be changed.
    return md->delete_line(lock->format_lock_line().c_str(), nullptr);
}

Wsk_errp Wsk_workspace::release_lock(int number)
{
    Wsk_list_ptr<Wsk_cmdlocklist> locks;
    if (Wsk_errp e = get_locks(locks))
        return e;
    // Counts from 1 in file order, as print_locks does, so a number it showed fits as long as the
    // file has not changed since. A number outside the list removes nothing and is no error.
    int i = 1;
    for (Wsk_listelem *e = locks->first(); e != locks->end(); e = e->next, ++i)
        if (i == number) {
            // The line as it stands in the file, whatever fields it lacks.
            std::unique_ptr<Wsk_md_locks> md;
            if (Wsk_errp err = get_md_locks(md))
                return err;
            return md->delete_line(Wsk_cmdlocklist::item(e)->raw_line.c_str(), nullptr);
        }
    return nullptr;
}

Wsk_errp Wsk_workspace::print_locks(int *count)
{
    Wsk_list_ptr<Wsk_cmdlocklist> locks;
    if (Wsk_errp e = get_locks(locks))
        return e;
    int i = 1;
    std::time_t now = std::time(nullptr);
    for (Wsk_listelem *e = locks->first(); e != locks->end(); e = e->next, ++i)
        std::printf("%d) %s", i, Wsk_cmdlocklist::item(e)->format_msg(now).c_str());
    // COUNT may be null; it is set only when the locks could be read.
    if (count)
        *count = locks->count();
    return nullptr;
}
