// The command records of a transaction and the mail to the subscribers of its events.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_history.h"
#include "wsk_mail.h"
#include "wsk_notify.h"
#include "wsk_path.h"
#include "wsk_startup.h"
#include "wsk_transaction.h"

namespace {

// Matches whole path components: the prefix "src" covers "src" itself and "src/a.c" but not
// "srcs/a.c", because the character after the prefix must end the name or be a slash. A null name
// is under no prefix.
bool under_prefix(const char *name, const char *prefix)
{
    std::size_t n = std::strlen(prefix);
    return name && std::strncmp(name, prefix, n) == 0 && (name[n] == '\0' || name[n] == '/');
}

const char *net_of(const Wsk_workspace *ws)
{
    const char *n = ws ? ws->netname() : nullptr;
    return n ? n : "";
}

// The pointer borrows from S, so the string must outlive its use.
const char *or_null(const std::string &s) { return s.empty() ? "(null)" : s.c_str(); }

const char *command_name()
{
    const char *b = wsk_get_base_cmdname();
    if (!b || !*b)
        b = wsk_get_full_cmdname();
    return b ? b : "";
}

}  // namespace

// The command log names both workspaces, whichever of them WS is. With TRANSACTION_RECORD the
// workspace also gets a history entry that is opened and closed at once; finish_command asks for
// that on the other workspace, since the destination's entry comes from start_history_entry. False
// means that this entry failed; the command log is written even then.
bool Wsk_transaction::write_command_records(Wsk_workspace *ws, bool transaction_record)
{
    auto name = [](Wsk_workspace *w) { return w ? w->get_absname() : nullptr; };
    auto net = [](Wsk_workspace *w) { return w ? w->netname() : nullptr; };
    cmdlog_->set_ws(name(parent_.get()), net(parent_.get()), name(child_.get()), net(child_.get()));
    bool ok = true;
    if (transaction_record) {
        std::unique_ptr<Wsk_md_history> h;
        Wsk_errp e = ws->get_md_history(h);
        if (!e) {
            h->set_args(argc_, argv_);
            e = h->start(preview_, ws);
        }
        if (e) {
            e->print();
            ok = false;
        } else {
            h->done();
        }
    }
    ws->write_cmdlog(cmdlog_.get(), exit_status_);
    return ok;
}

// Returns in the calling process only: the forked child sends the mail and ends here, so the
// command does not wait for it.
void Wsk_transaction::notification()
{
    // The child reads the lists again; one that cannot be read is mailed about there.
    bool subscribed = false;
    for (const Notified_event &ev : notified_events()) {
        Wsk_list_ptr<Wsk_notifylist> entries;
        if (ev.ws && (ev.ws->get_notifications(ev.event, entries) || !entries->empty())) {
            subscribed = true;
            break;
        }
    }
    if (!subscribed)
        return;
    // Output still buffered at the fork would be written by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0) {
        issue_warning(WSK_E_NOTIFY_NO_FORK, 0, "%s", libksm_text(KSM_NOTIFY_NO_FORK));
        return;
    }
    if (pid > 0)
        return;
    char user[WSK_PATH_MAX] = "";
    if (Wsk_errp e = wsk_get_user(user, nullptr))
        user[0] = '\0';
    setup_notification(user);
    // _exit neither flushes stdio nor runs exit handlers, so the flush is done by hand and the
    // child does not enter release_locks_at_exit.
    std::fflush(stdout);
    ::_exit(0);
}

// An entry with prefixes gets up to one mail per prefix, so a file under two nested prefixes shows
// up in both mails. An entry without prefixes gets one mail about the whole transaction, marked by
// the null prefix.
void Wsk_transaction::notify_entries(Wsk_notifylist *list, const std::string &header)
{
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        const Wsk_notify *n = Wsk_notifylist::item(e);
        Wsk_strlist *prefixes = n->files();
        if (!prefixes || prefixes->empty()) {
            send_notification(nullptr, n->address(), header);
            continue;
        }
        for (Wsk_listelem *p = prefixes->first(); p != prefixes->end(); p = p->next)
            send_notification(Wsk_strlist::text(p), n->address(), header);
    }
}

// Builds the complete text first and drops it at the end unless at least one file had a state and
// lay under PREFIX.
void Wsk_transaction::send_notification(const char *prefix, const char *address, const std::string &header)
{
    if (!wsk_mail_address_ok(address))
        return;
    std::string text = std::string("To: ") + address + "\nSubject: Keystow notification\nPrecedence: bulk\n\n" + header;
    if (!comment_.empty()) {
        text += libksm_text(KSM_NOTIFY_COMMENT);
        for (const std::string &c : comment_)
            text += c + "\n";
    }
    text += libksm_text(KSM_NOTIFY_FILES);
    std::string errors;
    int nerrors = 0;
    bool worth_sending = false;
    auto line = [&text](int state, const char *name) {
        text += std::string(Wsk_transaction::localized_str(state)) + ": " + (name ? name : "(null)") + "\n";
    };
    for (auto &f : files_) {
        // Errors are gathered before the state and prefix tests, so their count covers the whole
        // transaction; on their own they do not make the mail worth sending.
        for (const Wsk_err *err : {f->contents_err.get(), f->name_err.get()})
            if (err) {
                errors += err->message();
                ++nerrors;
            }
        if (f->contents_state == Wsk_file::no_contents && f->name_state == Wsk_file::no_name)
            continue;
        const char *to_name = f->to ? f->to->name() : nullptr;
        // Either name may match: with prefix "src", a file renamed from "src/a.c" to "lib/a.c" is
        // still reported to the subscriber it left.
        if (prefix && !under_prefix(to_name, prefix) && !under_prefix(f->pre_rename_name.c_str(), prefix))
            continue;
        // Indexed by Wsk_file::Contents, so the order must follow that enum: remove is 4 there and
        // gives st_remove, which is 23.
        static const int contents_states[] = {st_none, st_create, st_update, st_conflict, st_remove, st_restore};
        if (f->contents_state > 0 && f->contents_state <= Wsk_file::restore)
            line(contents_states[f->contents_state], to_name);
        if (f->name_state == Wsk_file::rename_conflict)
            line(st_rename_conflict, source_ == child_.get() && f->from ? f->from->name() : or_null(f->pre_rename_name));
        // A rename conflict passes here too and so takes three lines: the conflict, the old name
        // and the new one.
        if (f->name_state != Wsk_file::no_name) {
            line(st_rename_from, or_null(f->pre_rename_name));
            line(st_rename_to, to_name);
        }
        worth_sending = true;
    }
    if (nerrors > 0) {
        char buf[WSK_PATH_MAX * 2];
        // Only the heading goes through the fixed buffer; the messages are appended to the string,
        // so long ones are not cut.
        std::snprintf(buf, sizeof buf, libksm_text(KSM_NOTIFY_FILES_WITH_ERRORS), command_name(), nerrors, "");
        text += buf + errors;
    }
    if (!worth_sending)
        return;
    if (Wsk_errp e = wsk_send_mail(address, text)) {
        // No file for the message is said in one warning; a failure after it names its cause.
        if (e->code() == WSK_E_NOTIFY_FAILED) {
            wsk_issue_warning(WSK_E_NOTIFY_FAILED, e->system_error(), libksm_text(KSM_NOTIFY_NO_FILE),
                              wsk_mail_file_template());
            return;
        }
        wsk_issue_warning(WSK_E_NOTIFY_FAILED, 0, "%s", libksm_text(KSM_NOTIFY_WRITE_FAILED));
        e->print();
    }
}

// Tells the user who ran the command that a subscription list could not be read. A failure of this
// mail ends in a warning on the terminal.
void Wsk_transaction::mail_err(const char *user, const Wsk_err &err)
{
    if (!wsk_mail_address_ok(user))
        return;
    std::string text = std::string("Subject: Keystow notification error\nTo: ") + user + "\n\n" + err.message();
    if (Wsk_errp e = wsk_send_mail(user, text)) {
        wsk_issue_warning(WSK_E_NOTIFY_FAILED, 0, "%s", libksm_text(KSM_NOTIFY_ERR_WRITE_FAILED));
        e->print();
    }
}

std::vector<Wsk_transaction::Notified_event> Wsk_transaction::transaction_events(const char *from_event,
                                                                                 const char *to_event) const
{
    // With one end missing there are no events, so notification() returns before it forks.
    if (!source_ || !destination_)
        return {};
    return {{source_, from_event}, {destination_, to_event}};
}

// Runs through the events in order, and the first unreadable list ends the round after a mail to
// USER.
void Wsk_transaction::notify_subscribers(const char *user)
{
    for (const Notified_event &ev : notified_events()) {
        Wsk_workspace *other = ev.ws == source_ ? destination_ : source_;
        // The parent's heading names the parent first, the child's the child.
        int heading = ev.ws == parent_.get() ? KSM_NOTIFY_HEADER_FROM : KSM_NOTIFY_HEADER_TO;
        Wsk_list_ptr<Wsk_notifylist> entries;
        if (Wsk_errp e = ev.ws->get_notifications(ev.event, entries)) {
            mail_err(user, *e);
            return;
        }
        char header[4 * WSK_PATH_MAX + 512];
        // Both heading texts are filled from these six strings, so they must take them in this
        // order; an overlong result is cut to the buffer.
        std::snprintf(header, sizeof header, libksm_text(heading), ev.event, name_of(ev.ws), net_of(ev.ws),
                      name_of(other), net_of(other), user);
        notify_entries(entries.get(), header);
    }
}
