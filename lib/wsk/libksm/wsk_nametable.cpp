/*
 * Keeps a workspace's table of file names and SmIDs, merges logged edits into it, and rebuilds it
 * from the s-files when the table is missing or damaged. read_table loads the table into one
 * buffer, reads the edit log, builds the records from both, and falls back to a walk of the
 * workspace. In memory the records sit in a list that owns them, with a hash index pointing at the
 * list elements; the two must change together. add_record and remove_record change memory and,
 * under the workspace's write lock, append to the log, so a change needs no rewrite of the table.
 * write_table replaces the table by rename and then drops the log.
 */
#include "wsk_nametable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_delta.h"
#include "wsk_file.h"
#include "wsk_heartbeat.h"
#include "wsk_sfile.h"
#include "wsk_startup.h"
#include "wsk_workspace.h"

namespace {

// Each hook is tested before it is called, so with none set there is no preview, no child being
// made and no progress message.
Wsk_nt_trans_hooks trans_hooks;

// WS is the child that transaction T is making: its table is kept in memory and written at
// the end.
bool being_made(Wsk_transaction *t, Wsk_workspace *ws)
{
    return t && trans_hooks.creating_child && trans_hooks.creating_child(t, ws);
}

// Bytes searched for a record's newline, the newline included: a record may have at most 1061
// characters before it.
constexpr int max_line = 1062;

// The copy comes from malloc because Wsk_nt releases the names it owns with free.
char *dup_text(const char *s)
{
    std::size_t n = std::strlen(s) + 1;
    char *p = static_cast<char *>(std::malloc(n));
    if (!p)
        wsk_new_handler();
    std::memcpy(p, s, n);
    return p;
}

// The four hexadecimal words of a record's SmID in TEXT (as "%lx %lx %lx %lx" reads them),
// nothing but blanks after them.
bool read_smid_words(const char *text, unsigned long w[4])
{
    const char *p = text;
    for (int i = 0; i < 4; ++i) {
        char *end = nullptr;
        w[i] = std::strtoul(p, &end, 16);
        // strtoul skips leading blanks and leaves end at p when it finds no digits, so "1a 2b 3c"
        // fails at the fourth word; a fifth word is caught by the loop below.
        if (end == p)
            return false;
        p = end;
    }
    for (; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// Joins name and SmID text into the key that matches table lines with logged edits. The newline
// keeps the two parts apart, since a name read from a line cannot contain one.
std::string key_of(const Wsk_nt *rec)
{
    std::string k = rec->name() ? rec->name() : "";
    k += '\n';
    if (rec->smid())
        k += rec->smid()->text();
    return k;
}

// A name with white space cannot be stored: the record line is split at its blanks.
bool has_space(const char *s)
{
    for (; *s; ++s)
        if (std::isspace(static_cast<unsigned char>(*s)))
            return true;
    return false;
}

std::string workspace_program()
{
    char buf[WSK_PATH_MAX];
    if (wsk_find_executable("workspace", buf))
        return "workspace";
    return buf;
}

const char *base_cmd()
{
    const char *b = wsk_get_base_cmdname();
    return b ? b : "workspace";
}

}  // namespace

void wsk_nametable_set_trans_hooks(const Wsk_nt_trans_hooks &hooks) { trans_hooks = hooks; }

// ---- Wsk_nt ----

void wsk_nt_delete_heap() { Wsk_nt::delete_heap(); }

// Takes ownership of SMID, which the destructor deletes, but copies NAME.
Wsk_nt::Wsk_nt(const char *name, Wsk_smid *smid) : smid_(smid)
{
    if (name)
        set_name(name);
}

Wsk_nt::~Wsk_nt()
{
    if (owns_name())
        std::free(const_cast<char *>(name_));
    delete smid_;
}

// Stores the pointer without copying, so the text must outlive the record; build_from_memory uses
// it for names inside buffer_. Flag bit 4 marks an owned name, and clearing it keeps the
// destructor from freeing the text.
void Wsk_nt::set_borrowed_name(const char *name)
{
    if (owns_name())
        std::free(const_cast<char *>(name_));
    name_ = name;
    flags_ &= ~4u;
}

void Wsk_nt::set_name(const char *name)
{
    // Copied before the old name is freed, so the record's own name may be passed in.
    char *copy = name ? dup_text(name) : nullptr;
    if (owns_name())
        std::free(const_cast<char *>(name_));
    name_ = copy;
    flags_ = copy ? (flags_ | 4u) : (flags_ & ~4u);
}

void Wsk_nt::set_smid(Wsk_smid *smid)
{
    // Setting the SmID the record already holds must not delete it.
    if (smid_ != smid)
        delete smid_;
    smid_ = smid;
}

// BUF needs WSK_PATH_MAX + 48 bytes. A record without a SmID prints four zeros, so the line still
// has the five fields that scan expects.
void Wsk_nt::print(char *buf) const
{
    char s[40] = "0 0 0 0";
    if (smid_)
        smid_->print(s);
    std::snprintf(buf, WSK_PATH_MAX + 48, "%s %s", name_ ? name_ : "", s);
}

// Adds at most 16 bytes to what print may use, so BUF needs WSK_PATH_MAX + 64 bytes, the size used
// by the callers here.
void Wsk_nt::print_with_edit(char *buf) const
{
    print(buf);
    std::size_t n = std::strlen(buf);
    std::snprintf(buf + n, 16, " %d", edit());
}

Wsk_errp Wsk_nt::print(FILE *stream, const char *filename) const
{
    char buf[WSK_PATH_MAX + 64];
    print(buf);
    if (std::fprintf(stream, "%s", buf) < 0)
        return wsk_make_err(WSK_E_FPRINTF, errno, libksm_text(KSM_NT_FPRINTF_FAILED), filename ? filename : "unknown");
    return nullptr;
}

Wsk_errp Wsk_nt::print_with_edit(FILE *stream, const char *filename) const
{
    char buf[WSK_PATH_MAX + 64];
    print_with_edit(buf);
    if (std::fprintf(stream, "%s", buf) < 0)
        return wsk_make_err(WSK_E_FPRINTF, errno, libksm_text(KSM_NT_FPRINTF_EDIT_FAILED),
                            filename ? filename : "unknown");
    return nullptr;
}

// Parses the whole text before touching the record, so a false return leaves it unchanged.
// "src/a.c 1 2 3 4 1" with WITH_EDIT gives the name, the four words and edit 1; without WITH_EDIT
// the same text is refused for its extra field.
bool Wsk_nt::scan_fields(const char *text, bool with_edit)
{
    std::vector<char> name(std::strlen(text) + 1);
    unsigned long w[4] = {0, 0, 0, 0};
    int e = 0, n = 0;
    // The name buffer is as long as the text, so %s cannot overrun it. %n is not counted in the
    // result, hence 6 or 5 fields, and n is where the check for trailing text starts.
    int fields = with_edit ? std::sscanf(text, "%s %lx %lx %lx %lx %d%n", name.data(), &w[0], &w[1], &w[2], &w[3], &e, &n)
                           : std::sscanf(text, "%s %lx %lx %lx %lx%n", name.data(), &w[0], &w[1], &w[2], &w[3], &n);
    if (fields != (with_edit ? 6 : 5))
        return false;
    for (const char *p = text + n; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return false;
    if (!smid_)
        smid_ = new Wsk_smid;
    for (int i = 0; i < 4; ++i)
        smid_->words[i] = static_cast<std::uint32_t>(w[i]);
    set_name(name.data());
    // An edit number outside 0 to 2 becomes 0 and does not make the line fail.
    set_edit(with_edit ? (e >= 0 && e <= 2 ? e : 0) : 0);
    return true;
}

bool Wsk_nt::scan(const char *text) { return scan_fields(text, false); }
bool Wsk_nt::scan_with_edit(const char *text) { return scan_fields(text, true); }

// False stands both for the end of the stream and for a line that does not parse.
bool Wsk_nt::scan(FILE *stream)
{
    char line[WSK_PATH_MAX + 64];
    return std::fgets(line, sizeof line, stream) && scan(line);
}

bool Wsk_nt::scan_with_edit(FILE *stream)
{
    char line[WSK_PATH_MAX + 64];
    return std::fgets(line, sizeof line, stream) && scan_with_edit(line);
}

// The copy owns its name even when this record borrows it, so it can outlive the buffer the name
// came from.
std::unique_ptr<Wsk_nt> Wsk_nt::copy() const
{
    auto c = std::make_unique<Wsk_nt>(name_, smid_ ? smid_->copy() : nullptr);
    c->set_edit(edit());
    return c;
}

// Nonzero means equal, unlike strcmp.
int Wsk_nt::compare(const Wsk_nt *other) const { return wsk_nt_equal(this, other); }

void Wsk_nt::print() const
{
    static const char *const edits[] = {"no-op", "add", "remove", "undefined"};
    std::printf("%s %s\n", "Name:", name_ ? name_ : "");
    std::printf("%s %s\n", "Edit:", edits[edit()]);
    std::printf("%s %s\n", "Delete_Name:", owns_name() ? "true" : "false");
}

// Compares name and SmID but not the edit state, so a record marked as removed still equals its
// unmarked twin. A missing name or SmID equals only another missing one.
int wsk_nt_equal(const Wsk_nt *a, const Wsk_nt *b)
{
    if ((a->smid() == nullptr) != (b->smid() == nullptr))
        return 0;
    if (a->smid() && !a->smid()->compare(*b->smid()))
        return 0;
    if (!a->name() || !b->name())
        return a->name() == b->name();
    return std::strcmp(a->name(), b->name()) == 0;
}

// Uses the same two fields as wsk_nt_equal; equal records must hash alike or index look-ups would
// miss them.
int wsk_nt_hash(const Wsk_nt *nt)
{
    return (nt->name() ? wsk_str_hash(nt->name()) : 0) + static_cast<int>(nt->smid() ? wsk_smid_hash(nt->smid()) : 0);
}

void *Wsk_ntlist::copy_data(const void *d) const { return d ? static_cast<const Wsk_nt *>(d)->copy().release() : nullptr; }

void Wsk_ntlist::print_data(const void *d) const
{
    if (d)
        static_cast<const Wsk_nt *>(d)->print();
}

// Null elements are possible: read_edits leaves them behind when it takes records out of a list.
int Wsk_ntlist::compare_datas(const void *a, const void *b) const
{
    if (!a || !b)
        return a == b;
    return wsk_nt_equal(static_cast<const Wsk_nt *>(a), static_cast<const Wsk_nt *>(b));
}

int Wsk_nt_hash::keys_equal(const void *a, const void *b) const
{
    return wsk_nt_equal(static_cast<const Wsk_nt *>(a), static_cast<const Wsk_nt *>(b));
}

int Wsk_nt_hash::key_hash(const void *key) const { return wsk_nt_hash(static_cast<const Wsk_nt *>(key)); }

// ---- edit log ----

Wsk_md_nt_editlog::Wsk_md_nt_editlog(Wsk_workspace *ws, const char *md_dir)
    : Wsk_metadata(ws, md_dir, "nametable_editlog", 1)
{
}

// On success the caller owns the record in *ENTRY; on error *ENTRY is left as it was.
Wsk_errp Wsk_md_nt_editlog::parse(const char *line, void **entry, Wsk_strlist *)
{
    auto rec = std::make_unique<Wsk_nt>();
    if (!rec->scan_with_edit(line))
        return wsk_make_err(WSK_E_BAD_EDITLOG_LINE, 0, libksm_text(KSM_EDITLOG_BAD_LINE), path(), line);
    *entry = rec.release();
    return nullptr;
}

// Reads lines literally, unlike the base: no comments and no continuations, so a "#" in a file
// name stays part of the name.
Wsk_errp Wsk_md_nt_editlog::get_contents(Wsk_list *list)
{
    if (Wsk_errp e = Wsk_metadata::open("r")) {
        close();
        return e;
    }
    if (!stream_)
        return nullptr;
    Wsk_errp err;
    std::string line;
    char buf[1024];
    while (!err && std::fgets(buf, sizeof buf, stream_)) {
        line += buf;
        // A piece without a newline is the start of a longer line, so reading goes on until the
        // newline or the end of the file.
        if (line.back() != '\n' && !std::feof(stream_))
            continue;
        if (line.back() == '\n')
            line.pop_back();
        if (!line.empty()) {
            void *entry = nullptr;
            if (!(err = parse(line.c_str(), &entry, nullptr)) && entry)
                list->add_new_data(entry);
        }
        line.clear();
    }
    // The log is closed after a bad line too, and the parse error takes precedence over the close
    // error.
    Wsk_errp closed = close();
    return err ? std::move(err) : std::move(closed);
}

// Opening for writing continues an existing log instead of emptying it, because its edits may not
// yet be in the table. A caller cannot ask for append mode directly.
Wsk_errp Wsk_md_nt_editlog::open(const char *mode)
{
    if (mode && mode[0] == 'a')
        return wsk_make_err(WSK_E_OPEN_APPEND, 0, libksm_text(KSM_EDITLOG_OPEN_APPEND_FAILED), path());
    if (!mode || mode[0] != 'w')
        return Wsk_metadata::open(mode);
    // O_EXCL tells a new log from one left behind: only a file created here goes on to the base's
    // "w", which would empty an existing one.
    int fd = ::open(path(), O_WRONLY | O_CREAT | O_EXCL, create_mode());
    if (fd >= 0) {
        ::close(fd);
        lines_ = 0;
        return Wsk_metadata::open(mode);
    }
    if (errno != EEXIST)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_EDITLOG_OPEN_WRITE_FAILED), path());
    // A log left behind: keep its records and go on after them.
    lines_ = 0;
    return Wsk_metadata::open("a");
}

// Opens the log at the first line and keeps it open. Unlike the base it does not look for an equal
// line: a record may be added, removed and added again, and the order of the edits decides the
// outcome.
Wsk_errp Wsk_md_nt_editlog::add_line(const char *line)
{
    if (!line || !*line)
        return nullptr;
    if (!stream_)
        if (Wsk_errp e = open("w+"))
            return e;
    if (Wsk_errp e = fprintf_N_check(stream_, path(), "%s\n", line))
        return e;
    if (++lines_ % 10 == 0) {
        std::fflush(stream_);
        ::fsync(::fileno(stream_));
    }
    return nullptr;
}

Wsk_errp Wsk_md_nt_editlog::add_rec(const Wsk_nt *rec)
{
    char buf[WSK_PATH_MAX + 64];
    rec->print_with_edit(buf);
    if (Wsk_errp e = add_line(buf))
        return e;
    // Handing each record to the system at once keeps it when this process dies; a system crash
    // can still lose the lines since the last fsync.
    std::fflush(stream_);
    return nullptr;
}

// ---- the table ----

Wsk_errp Wsk_workspace::get_md_nametable(std::unique_ptr<Wsk_md_nametable> &out) { return make_md(out); }

Wsk_errp Wsk_workspace::get_md_nt_editlog(std::unique_ptr<Wsk_md_nt_editlog> &out) { return make_md(out); }

Wsk_md_nametable::Wsk_md_nametable(Wsk_workspace *ws, const char *md_dir)
    : Wsk_metadata(ws, md_dir, "nametable", 1), editlog_(std::make_unique<Wsk_md_nt_editlog>(ws, md_dir))
{
    // Decided once here. Without write permission the table still works in memory: the locking,
    // log removal and writing steps test this flag and are skipped.
    writable_ = md_dir && ::access(md_dir, W_OK) == 0;
}

Wsk_md_nametable::~Wsk_md_nametable() { clear_data(); }

// A preview turns writing off for good: nothing here sets the flag back.
void Wsk_md_nametable::keep_in_memory_for(Wsk_transaction *t)
{
    if (t && trans_hooks.preview && trans_hooks.preview(t))
        writable_ = false;
}

// The index points into the list and the records may borrow names from buffer_, so the buffer goes
// last. Pointers to records handed out earlier are invalid afterwards.
void Wsk_md_nametable::clear_data()
{
    index_.delete_hash();
    records_.clear();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

// The list takes ownership and the index gets the list element. The callers first check that the
// index has no equal record.
void Wsk_md_nametable::append_record(std::unique_ptr<Wsk_nt> rec)
{
    Wsk_nt *r = rec.release();
    Wsk_listelem *e = records_.add_new_data(r);
    index_.insert(r, e);
}

bool Wsk_md_nametable::editlog_enabled() const
{
    return editlog_enabled_ && workspace() && workspace()->is_writelocked();
}

// Leaves everything after the version line in buffer_. A missing table is no error: *STATE stays
// at missing, and read_table then rebuilds.
Wsk_errp Wsk_md_nametable::read_into_memory(Read *state)
{
    *state = Read::missing;
    if (::access(path(), F_OK) != 0)
        return nullptr;
    int fd = wsk_open_regular(path(), O_RDONLY);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_NT_OPEN_READ_FAILED), path());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return wsk_make_err(WSK_E_STAT, errno, libksm_text(KSM_NT_STAT_FAILED), path());
    // Read byte by byte so that the descriptor stops exactly at the first record. With "VERSION 1"
    // and its newline, used is 10, and a 100-byte file leaves 90 bytes to load.
    std::string first;
    long used = 0;
    for (;;) {
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0)
            return wsk_make_err(WSK_E_READ, errno, libksm_text(KSM_NT_READ_FAILED), path());
        if (n == 0)
            break;
        ++used;
        if (c == '\n')
            break;
        first += c;
    }
    if (Wsk_errp e = check_vernum_string(first.c_str()))
        return e;
    long rest = static_cast<long>(st.st_size) - used;
    // The file may have been cut since fstat, which would make the difference negative.
    if (rest < 0)
        rest = 0;
    try {
        buffer_.assign(static_cast<std::size_t>(rest) + 1, '\0');
    } catch (const std::bad_alloc &) {
        std::fputs(libksm_text(KSM_NT_OUT_OF_MEMORY), stderr);
        return wsk_make_err(WSK_E_MALLOC, 0, libksm_text(KSM_NT_MALLOC_FAILED), static_cast<int>(rest));
    }
    long got = 0;
    while (got < rest) {
        ssize_t n = ::read(fd, buffer_.data() + got, static_cast<std::size_t>(rest - got));
        if (n < 0 && errno == EINTR)
            continue;
        // An end of file before the expected size is an error too, reported with errno 0.
        if (n <= 0)
            return wsk_make_err(WSK_E_READ, n < 0 ? errno : 0, libksm_text(KSM_NT_SHORT_READ), path());
        got += n;
    }
    // Drops the extra zero byte, as build_from_memory takes the buffer's size as the end of the
    // records.
    buffer_.resize(static_cast<std::size_t>(rest));
    *state = Read::ok;
    return nullptr;
}

// Moves the logged records into EDITS in log order. Those read before an error are handed over
// along with the error.
Wsk_errp Wsk_md_nametable::read_edits(std::vector<std::unique_ptr<Wsk_nt>> &edits)
{
    Wsk_list_ptr<Wsk_ntlist> list(new Wsk_ntlist);
    Wsk_errp e = editlog_->get_contents(list.get());
    editlog_->close();
    for (Wsk_listelem *el = list->first(); el != list->end(); el = el->next) {
        edits.emplace_back(Wsk_ntlist::item(el));
        // The vector owns the record now; the emptied element keeps the list from deleting it as
        // well.
        el->data = nullptr;
    }
    return e;
}

// Registers the SmID at its first sight and returns null; a later record with the same SmID gives
// an error naming both files. SEEN must therefore cover exactly one pass over the records, and
// READING picks the error number and text.
Wsk_errp Wsk_md_nametable::is_a_duplicate_smid(const Wsk_nt *rec, Wsk_smid_str_hash &seen, bool reading) const
{
    const char *first = seen.lookup(rec->smid());
    if (!first) {
        seen.insert(rec->smid(), const_cast<char *>(rec->name()));
        return nullptr;
    }
    std::string prog = workspace_program();
    const char *ws = workspace() && workspace()->wsname() ? workspace()->wsname() : "";
    return wsk_make_err(reading ? WSK_E_DUPLICATE_ROOTS_READING : WSK_E_BAD_DELTA_REFERENCE, 0,
                        libksm_text(reading ? KSM_NT_DUPLICATE_ROOTS_READING : KSM_NT_DUPLICATE_ROOTS_WRITING), ws,
                        first, rec->name(), base_cmd(), prog.c_str(), ws);
}

// Builds the records in two passes: table lines whose last logged edit is not a removal, then
// logged additions. Damage is not returned as an error but as a warning with *STATE set to
// damaged, so the caller can rebuild.
Wsk_errp Wsk_md_nametable::build_from_memory(std::vector<std::unique_ptr<Wsk_nt>> &edits, Read *state)
{
    *state = Read::ok;
    std::map<std::string, int> last_edit;
    for (const auto &r : edits)
        last_edit[key_of(r.get())] = r->edit();
    Wsk_smid_str_hash seen;
    auto damaged = [&] {
        *state = Read::damaged;
        clear_data();
        edits.clear();
        return nullptr;
    };
    char *p = buffer_.data();
    char *end = p + buffer_.size();
    int lineno = 0;
    while (p < end) {
        ++lineno;
        std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(end - p), max_line);
        char *nl = static_cast<char *>(std::memchr(p, '\n', span));
        // Reached for an overlong line and also for a last line without its newline, as a
        // truncated table would have. Line numbers count from the first record, not from the
        // version line.
        if (!nl) {
            wsk_issue_warning(WSK_E_NT_LINE_TOO_LONG, 0, libksm_text(KSM_NT_LINE_TOO_LONG), lineno, path());
            return damaged();
        }
        *nl = '\0';
        char *blank = std::strchr(p, ' ');
        if (!blank || blank == p) {
            wsk_issue_warning(WSK_E_NT_BAD_LINE, 0, libksm_text(KSM_NT_BAD_LINE), lineno, path());
            return damaged();
        }
        *blank = '\0';
        unsigned long w[4];
        bool good = read_smid_words(blank + 1, w);
        if (!good) {
            wsk_issue_warning(WSK_E_NT_BAD_LINE, 0, libksm_text(KSM_NT_BAD_EDIT_LINE), lineno, path());
            return damaged();
        }
        auto rec = std::make_unique<Wsk_nt>();
        // The blank and the newline have been overwritten with zero bytes, so the name is used
        // where it lies in buffer_, with no allocation per record.
        rec->set_borrowed_name(p);
        rec->set_smid(new Wsk_smid(std::uint32_t(w[0]), std::uint32_t(w[1]), std::uint32_t(w[2]), std::uint32_t(w[3])));
        p = nl + 1;
        if (!last_edit.empty()) {
            auto it = last_edit.find(key_of(rec.get()));
            if (it != last_edit.end() && it->second == Wsk_nt::remove)
                continue;
        }
        // An exact repeat is dropped before the duplicate check, which would otherwise report the
        // record as a clash with itself.
        if (index_.contains(rec.get()))
            continue;
        if (check_dups_)
            if (Wsk_errp e = is_a_duplicate_smid(rec.get(), seen, true)) {
                clear_data();
                edits.clear();
                return e;
            }
        append_record(std::move(rec));
    }
    for (auto &r : edits) {
        if (r->edit() == Wsk_nt::undefined) {
            wsk_issue_warning(WSK_E_NT_UNEXPECTED_RECORD, 0, libksm_text(KSM_NT_UNEXPECTED_RECORD), r->edit(),
                              editlog_->path());
            r.reset();
            continue;
        }
        // Only additions that are still the last word on their record and are not yet stored go
        // in.
        if (r->edit() != Wsk_nt::add || last_edit[key_of(r.get())] != Wsk_nt::add || index_.contains(r.get())) {
            r.reset();
            continue;
        }
        // Once merged, the record is an ordinary table entry with no pending edit.
        r->set_edit(Wsk_nt::no_change);
        if (check_dups_)
            if (Wsk_errp e = is_a_duplicate_smid(r.get(), seen, true)) {
                clear_data();
                edits.clear();
                return e;
            }
        append_record(std::move(r));
    }
    edits.clear();
    return nullptr;
}

// Brings the table into memory and leaves the disk in step when it may be written. The lock covers
// reading the table, merging the log and writing the result, so no other process holding the lock
// can change either file in between.
Wsk_errp Wsk_md_nametable::read_table(Wsk_transaction *t, Wsk_smid_int_hash *dups)
{
    // Must come before the lock: it can clear writable_, and lock and release both depend on that
    // flag.
    keep_in_memory_for(t);
    if (writable_)
        if (Wsk_errp e = lock())
            return e;
    auto release = [this] {
        if (writable_)
            unlock();
    };
    clear_data();
    Read state;
    if (Wsk_errp e = read_into_memory(&state)) {
        clear_data();
        release();
        return e;
    }
    if (state == Read::ok) {
        std::vector<std::unique_ptr<Wsk_nt>> edits;
        if (Wsk_errp e = read_edits(edits)) {
            clear_data();
            release();
            return e;
        }
        bool had_edits = !edits.empty();
        if (!had_edits && writable_)
            editlog_->remove();
        // A table read as it is on disk is written again only once it changes.
        write_pending_ = false;
        if (Wsk_errp e = build_from_memory(edits, &state)) {
            release();
            return e;
        }
        if (state == Read::ok) {
            // Logged edits are folded into the table at once, which also removes the log.
            Wsk_errp e = had_edits ? write_table() : nullptr;
            release();
            return e;
        }
    }
    release();
    int found = 0;
    if (Wsk_errp e = rebuild_table(t, dups, &found))
        return e;
    // With duplicate SmIDs write_table would refuse the table, so it stays in memory and the
    // caller learns of them through DUPS.
    if (!found && !being_made(t, workspace()))
        return write_table();
    return nullptr;
}

// Accepts several records with one SmID and never rebuilds or writes. A missing or damaged table
// gives no error, so callers must look at read_whole_ to know whether the records are complete.
Wsk_errp Wsk_md_nametable::read_existing_table_with_dups()
{
    if (writable_)
        if (Wsk_errp e = lock())
            return e;
    clear_data();
    Read state;
    Wsk_errp err = read_into_memory(&state);
    read_whole_ = !err && state == Read::ok;
    if (!err && state == Read::ok) {
        std::vector<std::unique_ptr<Wsk_nt>> edits;
        err = read_edits(edits);
        if (!err) {
            // Switched off just for this build; it is restored before any result is looked at.
            check_dups_ = false;
            err = build_from_memory(edits, &state);
            check_dups_ = true;
            if (state == Read::damaged) {
                clear_data();
                read_whole_ = false;
            }
        }
    }
    if (err) {
        clear_data();
        read_whole_ = false;
    }
    if (writable_)
        unlock();
    return err;
}

// Replaces the records with what a walk of the workspace finds. It does not write the table: the
// caller does, or a later update_table through write_pending_.
Wsk_errp Wsk_md_nametable::rebuild_table(Wsk_transaction *t, Wsk_smid_int_hash *dups, int *found_dups)
{
    if (found_dups)
        *found_dups = 0;
    keep_in_memory_for(t);
    // For a child being made, the records already in memory are kept and no walk takes place.
    if (being_made(t, workspace())) {
        rebuilt_ = true;
        return nullptr;
    }
    clear_data();
    if (t && trans_hooks.print) {
        int role = trans_hooks.role ? trans_hooks.role(t, workspace()) : 0;
        trans_hooks.print(t, libksm_text(role == 1   ? KSM_NT_UPDATING_PARENT
                                         : role == 2 ? KSM_NT_UPDATING_CHILD
                                                     : KSM_NT_UPDATING));
    }
    wsk_heartbeat_enable(60, "KEYSTOW_HEARTBEAT", libksm_text(KSM_NT_SEARCHING));
    int found = 0;
    Wsk_errp e = find_sfiles_in_ws(workspace(), &records_, &index_, dups, &found, &dup_keys_);
    // Stopped before the error is looked at, so a failed walk does not leave it running.
    wsk_heartbeat_disable();
    if (found_dups)
        *found_dups = found;
    if (e)
        return e;
    rebuilt_ = true;
    write_pending_ = true;
    // The records now come from the s-files, so edits logged against the previous table must not
    // be applied to them.
    if (writable_)
        editlog_->remove();
    return nullptr;
}

// Writes a complete temporary file in the table's own directory and renames it over the table, so
// readers see the old table or the new one, never a part. Without write permission or in a preview
// it succeeds without writing.
Wsk_errp Wsk_md_nametable::write_table()
{
    if (!writable_)
        return nullptr;
    // Kept in a member so that cleanup_on_intr can remove the file; it is cleared on every way
    // out.
    tmpname_ = std::string(path()) + ".XXXXXX";
    // mkstemp creates the file with mode 0600; the fchmod below gives it the mode of any new
    // metadata file.
    int fd = ::mkstemp(tmpname_.data());
    if (fd < 0) {
        Wsk_errp e = wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_NT_OPEN_WRITE_FAILED), tmpname_.c_str());
        tmpname_.clear();
        return e;
    }
    ::fchmod(fd, static_cast<mode_t>(create_mode()));
    FILE *f = ::fdopen(fd, "w");
    if (!f) {
        Wsk_errp e = wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_NT_OPEN_WRITE_FAILED), tmpname_.c_str());
        ::close(fd);
        ::unlink(tmpname_.c_str());
        tmpname_.clear();
        return e;
    }
    auto fail = [&](Wsk_errp e) {
        std::fclose(f);
        ::unlink(tmpname_.c_str());
        tmpname_.clear();
        return e;
    };
    if (Wsk_errp e = write_vernum(f, tmpname_.c_str()))
        return fail(std::move(e));
    Wsk_smid_str_hash seen;
    for (Wsk_listelem *el = records_.first(); el != records_.end(); el = el->next) {
        const Wsk_nt *r = Wsk_ntlist::item(el);
        // remove_record leaves its record in the list with this mark; here it finally drops out.
        if (r->edit() == Wsk_nt::remove)
            continue;
        // A duplicate SmID gives up the write and leaves the table on disk as it was.
        if (Wsk_errp e = is_a_duplicate_smid(r, seen, false))
            return fail(std::move(e));
        char buf[WSK_PATH_MAX + 64];
        r->print(buf);
        if (std::fprintf(f, "%s\n", buf) < 0)
            return fail(
                wsk_make_err(WSK_E_FPRINTF, errno, libksm_text(KSM_NT_FPRINTF_FAILED),
                             !tmpname_.empty() ? tmpname_.c_str() : libksm_text(KSM_NT_FPRINTF_VERSION_FAILED)));
    }
    // Buffered data may fail to reach the disk only at the close, so this must be checked before
    // the rename. The stream is gone afterwards, so the error paths below no longer use fail.
    Wsk_errp closed = fclose_N_check(f, tmpname_.c_str());
    if (!closed)
        closed = lock();
    if (closed) {
        ::unlink(tmpname_.c_str());
        tmpname_.clear();
        return closed;
    }
    // The log goes only after the rename succeeds, or a failure would lose its edits. If the
    // process ends between the two steps, applying the log again changes nothing: added records
    // are already there and removed ones already absent.
    if (Wsk_errp e = wsk_rename_over(tmpname_.c_str(), path(), libksm_text(KSM_NT_RENAME_FAILED))) {
        ::unlink(tmpname_.c_str());
        tmpname_.clear();
        unlock();
        return e;
    }
    tmpname_.clear();
    write_pending_ = false;
    editlog_->close();
    editlog_->remove();
    unlock();
    return nullptr;
}

Wsk_errp Wsk_md_nametable::update_table() { return write_pending_ ? write_table() : nullptr; }

// Stores its own copy, so REC stays with the caller. *OUT points at the stored record, which the
// table owns, or is null when an equal record was already present. A log error is returned with
// the record already in memory.
Wsk_errp Wsk_md_nametable::add_record(const Wsk_nt *rec, Wsk_nt **out)
{
    if (out)
        *out = nullptr;
    if (index_.contains(rec))
        return nullptr;
    std::unique_ptr<Wsk_nt> c = rec->copy();
    c->set_edit(Wsk_nt::no_change);
    Wsk_nt *stored = c.get();
    append_record(std::move(c));
    if (out)
        *out = stored;
    write_pending_ = true;
    if (editlog_enabled()) {
        std::unique_ptr<Wsk_nt> logged = rec->copy();
        logged->set_edit(Wsk_nt::add);
        return editlog_->add_rec(logged.get());
    }
    return nullptr;
}

// Takes the record out of the index but leaves it in the list, marked, so pointers to it stay
// valid until clear_data. Adding it again appends a fresh record.
Wsk_errp Wsk_md_nametable::remove_record(Wsk_nt *rec)
{
    Wsk_listelem *el = index_.lookup(rec);
    if (!el)
        return nullptr;
    index_.remove(rec);
    Wsk_ntlist::item(el)->set_edit(Wsk_nt::remove);
    write_pending_ = true;
    if (editlog_enabled()) {
        rec->set_edit(Wsk_nt::remove);
        return editlog_->add_rec(rec);
    }
    return nullptr;
}

int Wsk_md_nametable::record_exists(const Wsk_nt *rec) const { return index_.contains(rec) ? 1 : 0; }

// Removes a half-written temporary table but keeps the edit log, whose edits the next read_table
// merges.
void Wsk_md_nametable::cleanup_on_intr()
{
    if (!tmpname_.empty())
        ::unlink(tmpname_.c_str());
    tmpname_.clear();
    editlog_->close();
}

// ---- the scan ----

namespace {

// State shared by the functions of one walk. Paths are relative to the workspace root, which is
// the current directory meanwhile; the list, index, dups and keys belong to the caller.
struct Scan {
    Wsk_workspace *ws = nullptr;
    std::string root;            // the workspace's absolute root
    const char *sccs = nullptr;  // null when the workspace has no SCCS directory
    Wsk_ntlist *list = nullptr;
    Wsk_nt_hash *index = nullptr;
    Wsk_smid_int_hash *dups = nullptr;
    // Owns the SmID copies used as keys in dups, so it must live as long as that hash is used.
    std::vector<std::unique_ptr<Wsk_smid>> *keys = nullptr;
    int found = 0;
    std::set<std::pair<dev_t, ino_t>> dirs;  // directories walked, against symbolic-link loops
    Wsk_smid_int_hash seen;
    // Owns the SmID copies used as keys in seen.
    std::vector<std::unique_ptr<Wsk_smid>> seen_keys;
};

// The record name of the s-file NAME in directory DIR ("." for the root).
std::string record_name(const Scan &s, const std::string &dir, const std::string &name)
{
    // Drops the "s." prefix. With sccs "SCCS", directory "src/SCCS" and file "s.a.c" give
    // "src/a.c", and directory "SCCS" gives plain "a.c".
    std::string clear = name.substr(2);
    std::string d = dir;
    if (s.sccs) {
        std::size_t slash = d.rfind('/');
        std::string last = slash == std::string::npos ? d : d.substr(slash + 1);
        if (last == s.sccs)
            d = slash == std::string::npos ? "." : d.substr(0, slash);
    }
    return d == "." ? clear : d + "/" + clear;
}

// 2078 for a file whose absolute name the library cannot hold: it is never left out unsaid.
Wsk_errp check_length(const Scan &s, const std::string &rel)
{
    // Counts the slash, and the strict comparison leaves room for the terminating zero.
    if (s.root.size() + 1 + rel.size() < WSK_PATH_MAX)
        return nullptr;
    return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_UNUSABLE_NAME),
                        (s.root + "/" + rel).c_str());
}

// Adds one record for each root delta of the file. A name with white space or a file that cannot
// be read is reported and skipped, so one bad file does not end the walk; a name that is too long
// does.
Wsk_errp read_sfile(Scan &s, const std::string &dir, const std::string &name)
{
    std::string rel = dir == "." ? name : dir + "/" + name;
    if (Wsk_errp e = check_length(s, rel))
        return e;
    std::string recname = record_name(s, dir, name);
    if (has_space(recname.c_str())) {
        wsk_issue_warning(WSK_E_NAME_WHITESPACE, 0, libksm_text(KSM_NAME_WHITESPACE), recname.c_str());
        return nullptr;
    }
    std::unique_ptr<Wsk_sfile> sf;
    if (Wsk_errp e = build_tree_of_roots(rel.c_str(), nullptr, &sf)) {
        e->print();
        return nullptr;
    }
    std::vector<Wsk_delta *> roots;
    Wsk_delta *root = sf->delta_tree->root_delta();
    // A fake root only joins several real ones, so its children are the roots to record.
    if (root && root->fake) {
        for (Wsk_tree_node *c = root->first_child; c; c = c->next_sibling)
            roots.push_back(static_cast<Wsk_delta *>(c));
    } else if (root) {
        roots.push_back(root);
    }
    for (Wsk_delta *r : roots) {
        Wsk_nt *rec = new Wsk_nt(recname.c_str(), wsk_smid_from_delta(r));
        Wsk_listelem *el = s.list->add_new_data(rec);
        s.index->insert(rec, el);
        // The record is stored even when its SmID was seen before; found is set, and dups gets
        // each repeated SmID once.
        if (s.seen.contains(rec->smid())) {
            s.found = 1;
            if (s.dups && !s.dups->contains(rec->smid())) {
                Wsk_smid *k = rec->smid()->copy();
                s.dups->insert(k, 1);
                if (s.keys)
                    s.keys->emplace_back(k);
            }
        } else {
            Wsk_smid *k = rec->smid()->copy();
            s.seen_keys.emplace_back(k);
            s.seen.insert(k, 1);
        }
    }
    return nullptr;
}

// stat follows symbolic links, so a link to a directory counts as one; a dangling link does not.
bool is_directory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name too long to look at (a deep tree) is an error, not a file that is not there.
Wsk_errp check_reachable(const Scan &s, const std::string &rel)
{
    struct stat st;
    // is_directory would answer false for such a name and its whole subtree would be passed over
    // in silence. Other lstat failures are left to the steps that follow.
    if (::lstat(rel.c_str(), &st) == 0 || errno != ENAMETOOLONG)
        return nullptr;
    return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_UNUSABLE_NAME),
                        (s.root + "/" + rel).c_str());
}

// Reads all names and closes D before the caller descends, so a deep tree does not hold one open
// directory per level. Sorting makes the order of records, and of any duplicate reports,
// repeatable.
std::vector<std::string> entries(DIR *d)
{
    std::vector<std::string> names;
    while (dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the s-files directly in DIR and does not descend further.
Wsk_errp read_sccs_dir(Scan &s, const std::string &dir)
{
    struct stat st;
    // A directory already visited under another path, recognised by device and inode, is skipped,
    // or its files would be taken for duplicates.
    if (::stat(dir.c_str(), &st) == 0 && !s.dirs.emplace(st.st_dev, st.st_ino).second)
        return nullptr;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return wsk_make_err(WSK_E_OPENDIR, errno, libksm_text(KSM_SCCS_DIR_OPENDIR_FAILED), dir.c_str());
    for (const std::string &n : entries(d))
        if (n.compare(0, 2, "s.") == 0 && n.size() > 2)
            if (Wsk_errp e = read_sfile(s, dir, n))
                return e;
    return nullptr;
}

Wsk_errp walk(Scan &s, const std::string &dir)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && !s.dirs.emplace(st.st_dev, st.st_ino).second)
        return nullptr;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return wsk_make_err(WSK_E_OPENDIR, errno, libksm_text(KSM_WALK_OPENDIR_FAILED), dir.c_str());
    for (const std::string &n : entries(d)) {
        std::string path = dir == "." ? n : dir + "/" + n;
        if (Wsk_errp e = check_reachable(s, path))
            return e;
        // Loose s-files count only when the workspace names no SCCS directory.
        if (!s.sccs && n.compare(0, 2, "s.") == 0 && n.size() > 2 && !is_directory(path))
            if (Wsk_errp e = read_sfile(s, dir, n))
                return e;
        if (!is_directory(path))
            continue;
        // Skipped at the root only; a directory of the same name deeper down is walked.
        if (dir == "." && n == WSK_METADATA_DIR)
            continue;
        Wsk_errp e = n == "SCCS" ? read_sccs_dir(s, path) : walk(s, path);
        if (e)
            return e;
    }
    return nullptr;
}

}  // namespace

// Moves the whole process to the workspace root for the walk and back again, so nothing else may
// rely on the current directory meanwhile. Records found before an error stay in LIST and INDEX.
Wsk_errp find_sfiles_in_ws(Wsk_workspace *ws, Wsk_ntlist *list, Wsk_nt_hash *index, Wsk_smid_int_hash *dups,
                           int *found_dups, std::vector<std::unique_ptr<Wsk_smid>> *keys)
{
    if (found_dups)
        *found_dups = 0;
    // An open descriptor leads back even when the starting directory's path cannot be determined.
    int here = ::open(".", O_RDONLY | O_DIRECTORY);
    if (here < 0) {
        if (errno == ENOMEM)
            wsk_new_handler();
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_FIND_OPEN_DOT_FAILED), ".");
    }
    const char *root = ws ? ws->get_absname() : nullptr;
    Wsk_errp err;
    if (!root || ::chdir(root) != 0) {
        err = wsk_make_err(WSK_E_CHDIR, errno, libksm_text(KSM_FIND_CHDIR_FAILED), root ? root : ".");
    } else {
        const char *sccs = ws->sccs_dir();
        Scan s;
        s.ws = ws;
        s.root = root;
        s.sccs = sccs && *sccs ? sccs : nullptr;
        s.list = list;
        s.index = index;
        s.dups = dups;
        s.keys = keys;
        err = walk(s, ".");
        if (found_dups)
            *found_dups = s.found;
    }
    // The return is tried after a failed walk too, and needs the descriptor that is closed next.
    // The walk's error takes precedence over one from the way back.
    Wsk_errp back = wsk_chdir(".", here);
    ::close(here);
    return err ? std::move(err) : std::move(back);
}
