/*
 * Reads a workspace's access-control, lock and notification files into lists, and keeps text rows
 * beside them so that a row number leads back to its entry. A sheet comes from its make(), is
 * filled by get_file() and is then edited in memory; while the file's stamp still matches,
 * get_file() keeps the list, so unsaved edits survive. set_defaults() writes access and
 * notification edits back, unless the file changed since it was read. Lock deletions are first
 * marked, and really_delete() then releases them one at a time.
 */
#include "ks_md_sheets.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <libintl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ks_md_item.h"
#include "ks_text.h"
#include "wsk_path.h"

namespace {

// A sheet and its entry-editing object point at each other while both live.
template <class Item, class Sheet> void link_item(Item *item, Sheet *sheet)
{
    if (item)
        item->sheet = sheet;
}

// The object is handed from sheet to sheet, so by the time an old sheet dies it may already point
// at a newer one. Comparing first keeps the old sheet's destructor from cutting that newer link.
template <class Item, class Sheet> void unlink_item(Item *item, const Sheet *sheet)
{
    if (item && item->sheet == sheet)
        item->sheet = nullptr;
}

}  // namespace

// Both tables share one index, and each label equals its name but for case. acl_op_to_op() relies
// on this to accept menu text and file text alike, so a change to one table must be made in the
// other at the same place.
const char *const ks_op_labels[9] = {"Ferryin-From",     "Ferryin-To",       "Ferryout-From",
                                     "Ferryout-To",      "Undo",             "Workspace-Delete",
                                     "Workspace-Move",   "Workspace-Reparent", "Workspace-Reparent-To"};
const char *const ks_op_names[9] = {"ferryin-from",   "ferryin-to",       "ferryout-from",
                                    "ferryout-to",    "undo",             "workspace-delete",
                                    "workspace-move", "workspace-reparent", "workspace-reparent-to"};

Ks_md_stamp Ks_md_stamp::of(const std::string &path)
{
    Ks_md_stamp s;
    struct stat st;
    // A failed stat yields the default stamp, and two such stamps compare equal; this is how a
    // file that was missing and still is counts as unchanged.
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.sec = st.st_mtim.tv_sec;
    s.nsec = st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.ino = st.st_ino;
    s.dev = st.st_dev;
    return s;
}

Wsk_errp Wsk_gui_metadata::write_if_unchanged(Wsk_metadata &md, Wsk_list *list, bool *changed)
{
    *changed = false;
    // The lock is taken before the freshness test and held through the write, so that another
    // holder of the same lock cannot change the file between the two.
    Wsk_md_lock_guard guard(md);
    if (guard.failed())
        return guard.error();
    // This is also true of a file that was never read successfully, so a sheet without a good read
    // behind it writes nothing.
    if (!metadata_is_valid()) {
        *changed = true;
        // No error is returned here: the caller has to look at *changed to tell this case from a
        // finished write.
        return nullptr;
    }
    // A missing file passes the test above if it was missing at the last read too. Opening it for
    // appending creates it empty; close() runs even when open() failed, and the error of open() is
    // then the one returned.
    if (!md.exists()) {
        Wsk_errp err = md.open("a");
        Wsk_errp cerr = md.close();
        if (err || cerr)
            return err ? std::move(err) : std::move(cerr);
    }
    Wsk_errp err = md.put_contents(list);
    // Without a new stamp the sheet's own write would look like a change from outside at the next
    // get_file() or set_defaults().
    set_mtime_from_file();
    return err;
}

std::string ks_md_column(const char *text)
{
    std::string out = text ? text : "";
    // At least one blank always follows the text: 12 characters get 18 blanks, 29 get one, and 30
    // make a line of 31. get_op() depends on that blank to find the end of the first word.
    out.resize(std::max<std::size_t>(out.size() + 1, 30), ' ');
    return out;
}

bool ks_md_writable(const std::string &path)
{
    if (access(path.c_str(), F_OK) == 0)
        return access(path.c_str(), W_OK) == 0;
    const std::string dir = path.substr(0, path.rfind('/'));
    // Making a file needs both write and search permission on the directory. For a path such as
    // "/x" the part before the slash is empty, which stands for the root.
    return access(dir.empty() ? "/" : dir.c_str(), W_OK | X_OK) == 0;
}

// --- access control ---

std::unique_ptr<Wsk_gui_md_access> Wsk_gui_md_access::make(Wsk_workspace *ws, Widget list_widget,
                                                          Wsk_gui_md_ac_item *item, Wsk_errp *err)
{
    std::unique_ptr<Wsk_md_access> md;
    if ((*err = ws->get_md_access(md)))
        return nullptr;
    return std::unique_ptr<Wsk_gui_md_access>(new Wsk_gui_md_access(ws, std::move(md), list_widget, item));
}

// The base is initialized before md_, so md->path() is read while md still holds the object; the
// move into md_ comes after it.
Wsk_gui_md_access::Wsk_gui_md_access(Wsk_workspace *ws, std::unique_ptr<Wsk_md_access> md, Widget list_widget,
                                     Wsk_gui_md_ac_item *item)
    : Wsk_gui_metadata(md->path(), list_widget), ac_item(item), ws_(ws), md_(std::move(md))
{
    link_item(ac_item, this);
}

Wsk_gui_md_access::~Wsk_gui_md_access()
{
    unlink_item(ac_item, this);
}

// Null text matches no label and gives no_op, which is 9, one past the last index of the table.
int Wsk_gui_md_access::acl_op_to_op(const char *text)
{
    for (int i = 0; i < 9; ++i)
        if (text && strcasecmp(text, ks_op_labels[i]) == 0)
            return i;
    return no_op;
}

const char *Wsk_gui_md_access::op_to_acl_op(int op) { return op >= 0 && op < 9 ? ks_op_names[op] : nullptr; }

Wsk_access *Wsk_gui_md_access::access_from_op_string(const char *text) const
{
    return list_ && text ? list_->find_operation(text) : nullptr;
}

// Works from the row's text, not from the entry: "ferryin-from" and its padding are cut at the
// first blank, and the remaining word matches label 0.
int Wsk_gui_md_access::get_op(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return no_op;
    const std::string &line = rows_[row];
    return acl_op_to_op(line.substr(0, line.find(' ')).c_str());
}

std::string Wsk_gui_md_access::build_line(const Wsk_access &entry)
{
    std::string line = ks_md_column(entry.operation());
    if (const Wsk_strlist *values = entry.values())
        for (Wsk_listelem *e = values->first(); e != values->end(); e = e->next) {
            const char *v = Wsk_strlist::text(e);
            line += std::string(v ? v : "") + " ";
            // Values after a lone "-" are left out of the row but remain in the entry: "a", "-",
            // "b" is shown as "a - ".
            if (v && std::strcmp(v, "-") == 0)
                break;
        }
    return line;
}

Wsk_errp Wsk_gui_md_access::get_file(bool *reread)
{
    if (reread)
        *reread = false;
    if (list_ && metadata_is_valid())
        return nullptr;
    // Has to be set before the reset below, after which list_ is no longer null and a first read
    // would look like a repeated one.
    if (reread)
        *reread = list_ != nullptr;
    list_.reset(new Wsk_accesslist);
    rows_.clear();
    Wsk_errp err = md_->get_contents(list_.get());
    // After a failed read the old stamp stays, so the file is not taken for freshly read. The rows
    // are still built from whatever entries arrived.
    if (!err)
        set_mtime_from_file();
    for (Wsk_listelem *e = list_->first(); e != list_->end(); e = e->next)
        rows_.push_back(build_line(*static_cast<Wsk_access *>(e->data)));
    return err;
}

// The row number is the entry's place in the list, since get_file() makes one row for each entry
// and skips none.
const Wsk_access *Wsk_gui_md_access::entry_of_row(int row) const
{
    if (!list_ || row < 0 || row >= list_->count())
        return nullptr;
    Wsk_listelem *e = list_->first();
    for (int i = 0; i < row; ++i)
        e = e->next;
    return static_cast<const Wsk_access *>(e->data);
}

int Wsk_gui_md_access::replace_values(const char *operation, const Wsk_strlist *values)
{
    if (!list_)
        return -1;
    int row = 0;
    for (Wsk_listelem *e = list_->first(); e != list_->end(); e = e->next, ++row) {
        auto *entry = static_cast<Wsk_access *>(e->data);
        // The case must match here, unlike in acl_op_to_op(), so callers should pass a name as
        // op_to_acl_op() gives it.
        if (std::strcmp(entry->operation(), operation) != 0)
            continue;
        entry->set_values(values);
        // The stored row is rebuilt at once to stay in step with the entry; the list widget is not
        // touched and needs replace_scroll_line().
        rows_[row] = build_line(*entry);
        return row;
    }
    return -1;
}

bool ks_access_name_ok(const std::string &name)
{
    return !name.empty() && name.find_first_of(":, \t") == std::string::npos;
}

bool ks_mail_address_ok(const std::string &address)
{
    return !address.empty() && address.find_first_of(" \t\n\r\f\v") == std::string::npos && address[0] != '#' &&
           address[0] != '-';
}

Wsk_errp Wsk_gui_md_access::set_defaults(bool *changed) { return write_if_unchanged(*md_, list_.get(), changed); }

// --- locks ---

std::unique_ptr<Wsk_gui_md_locks> Wsk_gui_md_locks::make(Wsk_workspace *ws, Widget list_widget, Wsk_errp *err)
{
    std::unique_ptr<Wsk_md_locks> md;
    if ((*err = ws->get_md_locks(md)))
        return nullptr;
    return std::unique_ptr<Wsk_gui_md_locks>(new Wsk_gui_md_locks(ws, std::move(md), list_widget));
}

// marked_ starts as an empty list, so really_delete() can run before any read; list_ stays null
// until get_file().
Wsk_gui_md_locks::Wsk_gui_md_locks(Wsk_workspace *ws, std::unique_ptr<Wsk_md_locks> md, Widget list_widget)
    : Wsk_gui_metadata(md->path(), list_widget), ws_(ws), md_(std::move(md)), marked_(new Wsk_cmdlocklist)
{
}

std::string Wsk_gui_md_locks::build_line(const Wsk_cmdlock &lock)
{
    static const char *const known[] = {"ferryin", "nqrferryin", "nqrferryout", "ferryout",
                                        "resolve", "workspace",  "ws_rewind"};
    const char *command = gettext("unknown");
    // The command is compared in its untranslated form and translated for display; a word outside
    // the table shows as "unknown".
    for (const char *k : known)
        if (lock.command == k)
            command = gettext(k);
    return ks_printf("%-5s  %-22s  %-5d  %-14s  %-14s    %10ld", lock.i18n_type_str(), command, lock.pid,
                     lock.host.c_str(), lock.user.c_str(), lock.time);
}

Wsk_errp Wsk_gui_md_locks::get_file()
{
    if (metadata_is_valid())
        return nullptr;
    list_.reset(new Wsk_cmdlocklist);
    // A new read brings marked locks back into list_ if the file still has them, so the old marks
    // are dropped with the old list.
    marked_.reset(new Wsk_cmdlocklist);
    rows_.clear();
    Wsk_errp err = md_->get_contents(list_.get());
    if (!err)
        set_mtime_from_file();
    for (Wsk_listelem *e = list_->first(); e != list_->end(); e = e->next) {
        auto *lock = static_cast<Wsk_cmdlock *>(e->data);
        lock->workspace = ws_;
        rows_.push_back(build_line(*lock));
    }
    return err;
}

void Wsk_gui_md_locks::mark_deleted(int row)
{
    if (!list_ || row < 0 || row >= list_->count())
        return;
    Wsk_listelem *e = list_->first();
    for (int i = 0; i < row; ++i)
        e = e->next;
    // The element moves from one list to the other, and later rows move up by one: after row 1
    // goes, the former row 2 is row 1. Several rows are therefore best marked from the bottom up.
    marked_->insert_tail(list_->remove_elem(e));
    rows_.erase(rows_.begin() + row);
}

bool ks_lock_command_running(const Wsk_cmdlock &lock)
{
    const char *host = wsk_hostname();
    // A process number means something on its own host alone. Zero and negative numbers are
    // refused because kill() would take them for process groups.
    if (!host || lock.host != host || lock.pid <= 0)
        return false;
    // Signal 0 sends nothing and just tests whether the process exists; EPERM means that it does
    // but belongs to another user.
    return ::kill(lock.pid, 0) == 0 || errno == EPERM;
}

Wsk_errp Wsk_gui_md_locks::really_delete(int *running)
{
    *running = 0;
    for (Wsk_listelem *e = marked_->first(), *next; e != marked_->end(); e = next) {
        // Fetched first because delete_elem() below takes e out of the list.
        next = e->next;
        auto *lock = static_cast<Wsk_cmdlock *>(e->data);
        if (ks_lock_command_running(*lock)) {
            ++*running;
            continue;
        }
        // On failure the locks already released are gone from marked_, while this one and the rest
        // stay, so another call resumes with them. *running then counts just those passed so far.
        if (Wsk_errp err = ws_->release_lock(lock))
            return err;
        marked_->delete_elem(e);
    }
    return nullptr;
}

// --- notification ---

std::unique_ptr<Wsk_gui_md_notify> Wsk_gui_md_notify::make(Wsk_workspace *ws, Widget list_widget,
                                                          Wsk_gui_md_notif_item *item, Wsk_errp *err)
{
    std::unique_ptr<Wsk_md_notify> md;
    if ((*err = ws->get_md_notify(md)))
        return nullptr;
    return std::unique_ptr<Wsk_gui_md_notify>(new Wsk_gui_md_notify(ws, std::move(md), list_widget, item));
}

Wsk_gui_md_notify::Wsk_gui_md_notify(Wsk_workspace *ws, std::unique_ptr<Wsk_md_notify> md, Widget list_widget,
                                     Wsk_gui_md_notif_item *item)
    : Wsk_gui_metadata(md->path(), list_widget), notif_item(item), ws_(ws), md_(std::move(md))
{
    link_item(notif_item, this);
}

Wsk_gui_md_notify::~Wsk_gui_md_notify()
{
    unlink_item(notif_item, this);
}

int Wsk_gui_md_notify::slot_num_from_events_str(const char *event)
{
    const int op = Wsk_gui_md_access::acl_op_to_op(event);
    return op < 9 ? op : -1;
}

std::string Wsk_gui_md_notify::build_line(const Wsk_notify &entry)
{
    if (!entry.address())
        return "";
    std::string line = ks_md_column(entry.address());
    if (const Wsk_strlist *events = entry.events())
        for (Wsk_listelem *e = events->first(); e != events->end(); e = e->next)
            line += std::string(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "") + " ";
    return line;
}

// Has to run after every change to list_, because row_entries_ points into it. Entries without an
// address stay in the list but get no row: if the first of three has none, row 0 is the second
// entry.
void Wsk_gui_md_notify::build_rows()
{
    rows_.clear();
    row_entries_.clear();
    for (Wsk_listelem *e = list_->first(); e != list_->end(); e = e->next) {
        const auto *entry = static_cast<Wsk_notify *>(e->data);
        if (!entry->address())
            continue;
        rows_.push_back(build_line(*entry));
        row_entries_.push_back(e);
    }
}

Wsk_errp Wsk_gui_md_notify::get_file(bool *reread)
{
    if (reread)
        *reread = false;
    if (list_ && metadata_is_valid())
        return nullptr;
    if (reread)
        *reread = list_ != nullptr;
    list_.reset(new Wsk_notifylist);
    Wsk_errp err = md_->get_contents(list_.get());
    if (!err)
        set_mtime_from_file();
    build_rows();
    return err;
}

Wsk_notify *Wsk_gui_md_notify::entry_of_row(int row) const
{
    if (row < 0 || row >= static_cast<int>(row_entries_.size()))
        return nullptr;
    return static_cast<Wsk_notify *>(row_entries_[row]->data);
}

void Wsk_gui_md_notify::delete_notify(int row)
{
    if (!entry_of_row(row))
        return;
    list_->delete_elem(row_entries_[row]);
    build_rows();
}

// The element keeps its place in the list, so the new entry appears in the same row. With a row
// out of range nothing changes and the passed entry is destroyed.
void Wsk_gui_md_notify::replace_entry(int row, std::unique_ptr<Wsk_notify> entry)
{
    Wsk_notify *old = entry_of_row(row);
    if (!old)
        return;
    // The comments are taken over before delete_data() disposes of the old entry that holds them.
    entry->set_cmtlist(old->comments());
    list_->delete_data(old);
    row_entries_[row]->data = entry.release();
    build_rows();
}

void Wsk_gui_md_notify::create_entry(std::unique_ptr<Wsk_notify> entry)
{
    if (!list_)
        list_.reset(new Wsk_notifylist);
    entry->set_cmtlist(nullptr);
    // Copied before release() gives the entry to the list, so that current_entry does not depend
    // on what later happens to the list.
    current_entry = entry->copy();
    list_->add_new_data(entry.release());
    build_rows();
}

Wsk_errp Wsk_gui_md_notify::set_defaults(bool *changed) { return write_if_unchanged(*md_, list_.get(), changed); }
