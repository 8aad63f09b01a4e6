/*
 * Reads an s-file into a tree of deltas indexed by serial and answers questions about it.
 * buildtree drives the work: it opens the file or bytes handed over earlier, reads the p-file so
 * that deltas open for edit can be marked, parses the delta table line by line, and then checks
 * the links that could not be checked on the way. After that it reads the default SID, evens out
 * the times, and picks leaf, root and data delta. The stream stays open for the body, whose
 * serials get_serial translates to the numbering of the changed tree.
 */
#include "wsk_sfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libsccs_cat.h"
#include "wsk_file.h"
#include "wsk_sccs_prog.h"

namespace {

// Longest SID accepted from the delta table, the p-file and the default-SID flag.
constexpr int max_sid = 19;
constexpr int max_word = 31;
constexpr char ctl = '\001';
constexpr int admin_check_seconds = 30;  // the longest wait for "sccs admin -h"

// A control line can end right behind its letter. For such a line of three bytes, newline
// included, and POS 3 the result is "\n", so an empty comment remains a line.
std::string text_from(const std::string &line, std::size_t pos)
{
    if (line.size() <= pos)
        return line.empty() || line.back() != '\n' ? std::string() : std::string("\n");
    return line.substr(pos);
}

std::string strip_newline(std::string s)
{
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

Wsk_errp not_sfile(int msg, const std::string &path, int lineno, unsigned char c)
{
    return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(msg), path.c_str(), lineno, c, c);
}

}  // namespace

Wsk_sfile::Wsk_sfile(const char *p) : path(p ? p : "") {}

Wsk_sfile::~Wsk_sfile()
{
    // Gives back each lock still counted; the loop relies on unlock_file lowering lock_count.
    while (lock_count > 0)
        unlock_file();
    // Closed here, before the members go, because a stream from fmemopen reads out of bytes_in_.
    if (stream)
        std::fclose(stream);
}

// Reads into a buffer of fixed size, so a long line arrives in several pieces. line_start is true
// for the first piece alone and line_count goes up once per line, which keeps the line numbers in
// messages right. At the end of the file the buffer is emptied and false returned.
bool Wsk_sfile::getline()
{
    if (!stream || !std::fgets(line, sizeof line, stream)) {
        line[0] = '\0';
        return false;
    }
    line_start = piece_done_;
    if (line_start)
        ++line_count;
    std::size_t n = std::strlen(line);
    piece_done_ = n > 0 && line[n - 1] == '\n';
    return true;
}

// One whole line of the delta table (pieces joined); EOF set when nothing was left.
Wsk_errp Wsk_sfile::read_logical_line(std::string &out, bool &eof)
{
    out.clear();
    eof = !getline();
    if (eof)
        return nullptr;
    out = line;
    // Joins pieces until one ends in a newline. A last line without a newline is still returned
    // with EOF false, and the call after it reports the end.
    while (!piece_done_ && getline())
        out += line;
    return nullptr;
}

// Turns the serials behind the control letter into slot pointers: a line whose text is "3 5" gives
// the slots 3 and 5. The tree must exist, which holds because buildtree calls this only inside a
// delta entry.
Wsk_errp Wsk_sfile::save_numbers(const std::string &text, std::vector<Wsk_tree_node *> &out)
{
    out.clear();
    // The numbers start behind the control byte, the letter and a blank; a shorter line gives an
    // empty list.
    const char *p = text.c_str() + (text.size() >= 3 ? 3 : text.size());
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n')
            ++p;
        if (!*p)
            break;
        char *end = nullptr;
        // strtol reports overflow through errno alone, and a leftover value from an earlier call
        // would look like one.
        errno = 0;
        long n = std::strtol(p, &end, 10);
        if (end == p)
            return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), line_count,
                                path.c_str());
        // Lower serials are read later: their existence is checked at the end of the table.
        if (errno || n < 1 || n > delta_tree->first_serial)
            return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), int(n), line_count,
                                path.c_str());
        out.push_back(delta_tree->delta(int(n)));
        p = end;
    }
    return nullptr;
}

// Checks the fixed columns of a delta line before anything is stored. With SID 1.2 at offset 5 the
// blank is at 8, the date and time take 9 to 25, another blank is at 26, and the user starts at
// 27. PREV_SERIAL carries the last serial from entry to entry.
Wsk_errp Wsk_sfile::parse_delta_line(const std::string &text, int &prev_serial, bool mark_other,
                                     Wsk_delta **out)
{
    *out = nullptr;
    int serial = 0, pred = 0;
    if (text.size() < 6 || text[2] != ' ' || text[4] != ' ' ||
        !wsk_delta_line_serials(text.c_str(), &serial, &pred))
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), line_count, path.c_str());
    std::size_t sid_end = text.find_first_of(" \n", 5);
    if (sid_end == std::string::npos || sid_end == 5 || text[sid_end] != ' ')
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), line_count, path.c_str());
    if (sid_end - 5 > std::size_t(max_sid))
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SID_TOO_LONG), line_count, path.c_str());
    std::size_t dt = sid_end + 1, user_pos = dt + 18;
    if (text.size() <= user_pos || text[dt + 17] != ' ' || !wsk_sid_numbers_fit(text.substr(5, sid_end - 5)) ||
        !wsk_is_date_time(text.substr(dt, 17)))
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), line_count, path.c_str());
    std::size_t user_end = text.find_first_of(" \n", user_pos);
    if (user_end == std::string::npos)
        user_end = text.size();

    if (!delta_tree) {
        // The first entry has the largest serial; each entry takes several bytes of the file.
        struct stat st;
        // Bounds the first serial by the file's size in bytes, so a damaged number cannot ask for
        // an enormous tree. A failed fstat gives limit 0 and refuses the entry.
        long limit = have_bytes_in_ ? long(bytes_in_.size()) : fstat(fileno(stream), &st) == 0 ? long(st.st_size) : 0;
        if (serial < 1 || serial > limit)
            return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), serial, line_count,
                                path.c_str());
        delta_tree = std::make_unique<Wsk_delta_tree>(serial);
    } else if (serial >= prev_serial) {
        // Strictly falling serials exclude duplicates and keep each later entry within the array
        // sized by the first.
        return wsk_make_err(WSK_E_SERIAL_ORDER, 0, libsccs_text(SCCS_SERIAL_OUT_OF_ORDER), serial, path.c_str());
    }
    if (serial < 1)
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), serial, line_count,
                            path.c_str());
    // A predecessor must be lower than its delta, so the parent links cannot form a loop. Whether
    // it exists is known only after the whole table has been read.
    if (pred < 0 || pred >= serial)
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), pred, line_count,
                            path.c_str());
    prev_serial = serial;

    Wsk_delta *d = delta_tree->delta(serial);
    Wsk_delta *parent = delta_tree->delta(pred);
    d->parent = parent;
    // Entries come highest serial first, so inserting in front leaves a parent's children in
    // ascending order. Serial 1, with predecessor 0, hangs below slot 0.
    d->next_sibling = parent->first_child;
    parent->first_child = d;
    d->from_other = mark_other;
    // Any type letter other than D counts as removed.
    d->removed = text[3] != 'D';
    // Borrows the buffer of path, so path must not change while the tree is in use.
    d->sfile = path.c_str();
    d->sid = text.substr(5, sid_end - 5);
    d->datetime = text.substr(dt, 17);
    parse_date_to_tm(d->datetime.c_str(), &d->time);
    d->user = text.substr(user_pos, user_end - user_pos);
    d->serial = serial;
    d->pred_serial = pred;
    ++delta_tree->node_count;
    *out = d;
    return nullptr;
}

// Lets a caller that has already read the file spare buildtree a second read; it must come before
// buildtree. READ is the file's state when BYTES were taken. On false nothing is kept and
// buildtree opens the file itself.
bool Wsk_sfile::take_bytes_if_unchanged(const std::string &bytes, const struct stat &read)
{
    if (bytes.empty() || !wsk_unchanged_since(path.c_str(), read))
        return false;
    bytes_in_ = bytes;
    have_bytes_in_ = true;
    return true;
}

Wsk_errp Wsk_sfile::buildtree(bool mark_other, bool read_p)
{
    if (have_bytes_in_) {
        stream = ::fmemopen(bytes_in_.data(), bytes_in_.size(), "r");
    } else {
        // A FIFO or device in an s-file's place is refused without waiting for a writer.
        const int fd = wsk_open_regular_at(AT_FDCWD, path.c_str(), O_RDONLY, true);
        stream = fd < 0 ? nullptr : ::fdopen(fd, "r");
        if (fd >= 0 && !stream)
            ::close(fd);
    }
    if (!stream)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libsccs_text(SCCS_READ_OPEN_FAILED), path.c_str());
    line_count = 0;
    // Makes the first getline count as the start of a line.
    piece_done_ = true;
    // Must come before the table, because each delta is compared with the p-file entries as soon
    // as it is parsed.
    if (read_p)
        if (Wsk_errp e = read_pfile())
            return e;

    std::string text, stats;
    bool eof = false, have_text = false, seen_u = false;
    int prev_serial = 0;
    Wsk_delta *cur = nullptr;
    for (;;) {
        // HAVE_TEXT means that the comment loop below has already read the next line, which must
        // be handled before another is fetched.
        if (!have_text) {
            read_logical_line(text, eof);
            if (eof)
                break;
        }
        have_text = false;
        if (text[0] != ctl)
            return not_sfile(SCCS_NOT_AN_SFILE, path, line_count, static_cast<unsigned char>(text[0]));
        char letter = text.size() > 1 ? text[1] : '\n';
        switch (letter) {
        case 'u':
            // The offset lies just behind this line, and the stream stays there for
            // read_default_sid, which reads on through the flags.
            table_end_offset = std::ftell(stream);
            table_end_line = line_count;
            seen_u = true;
            break;
        case 's':
            // The statistics line comes before its delta line, so the text is held until the delta
            // exists.
            stats = text_from(text, 3);
            break;
        case 'd':
            if (Wsk_errp e = parse_delta_line(text, prev_serial, mark_other, &cur))
                return e;
            cur->stats = stats;
            // Removed deltas are not matched, since an edit cannot be open on them.
            if (!pfile_entries.empty() && !cur->removed)
                find_delta_in_pfile(cur);
            cur->fake = cur->is_fake();
            break;
        case 'i':
        case 'x':
        case 'g': {
            // Lists, MRs and comments belong to an open entry. CUR is null before the first delta
            // line and after each end line, so a stray one is an error.
            if (!cur)
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), line_count,
                                    path.c_str());
            auto &list = letter == 'i' ? cur->include : letter == 'x' ? cur->exclude : cur->ignore;
            if (Wsk_errp e = save_numbers(text, list))
                return e;
            break;
        }
        case 'm':
        case 'c': {
            if (!cur)
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), line_count,
                                    path.c_str());
            auto &list = letter == 'm' ? cur->mrs : cur->comments;
            list.clear();
            list.push_back(text_from(text, 3));
            for (;;) {
                // Collects consecutive lines with the same letter. The first different line ends
                // the run and is handed back to the outer loop through HAVE_TEXT; the end of the
                // file here means that the table is cut short.
                read_logical_line(text, eof);
                if (eof)
                    return wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_INCOMPLETE_DELTA_TABLE),
                                        path.c_str());
                if (text.size() < 2 || text[0] != ctl || text[1] != letter)
                    break;
                list.push_back(text_from(text, 3));
            }
            have_text = true;
            break;
        }
        case 'e':
            cur = nullptr;
            break;
        // The checksum is not verified here; test_corrupted leaves that to the SCCS admin command.
        case 'h':
            break;
        default:
            return wsk_make_err(WSK_E_BAD_CONTROL_CHAR, 0, libsccs_text(SCCS_UNKNOWN_CONTROL), letter, path.c_str(),
                                line_count);
        }
        // The break in the switch leaves only the switch, so the loop needs its own exit.
        if (seen_u)
            break;
    }
    if (!seen_u)
        return wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_NO_TABLE_END), path.c_str());
    if (!delta_tree)
        return wsk_make_err(WSK_E_NO_DELTAS, 0, libsccs_text(SCCS_NO_DELTAS), path.c_str());
    // Now that the table is complete, the references to lower serials can be checked. Serial 1
    // must have predecessor 0; every other delta needs a predecessor that was really read. Unused
    // slots are skipped.
    for (int s = 1; s <= delta_tree->first_serial; ++s) {
        Wsk_delta *d = delta_tree->delta(s);
        if (d->serial == 0)
            continue;
        bool ok = s == 1 ? d->pred_serial == 0
                         : d->pred_serial >= 1 && delta_tree->delta(d->pred_serial)->serial != 0;
        if (!ok)
            return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_NO_PREDECESSOR), s, path.c_str(),
                                d->pred_serial);
        // save_numbers stored pointers to slots before their entries were read; a slot still at
        // serial 0 has no delta. Its number for the message comes from its position in the array,
        // as the serial itself is 0.
        for (const auto *list : {&d->include, &d->exclude, &d->ignore})
            for (const Wsk_tree_node *n : *list)
                if (n->serial == 0)
                    return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE),
                                        int(static_cast<const Wsk_delta *>(n) - delta_tree->delta(0)), table_end_line,
                                        path.c_str());
    }
    // The loop above skips an unused slot 1, so a table without its first delta is caught here.
    if (delta_tree->delta(1)->serial == 0)
        return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_NO_PREDECESSOR), 1, path.c_str(), 0);
    if (Wsk_errp e = read_default_sid())
        return e;

    order_deltab(1, delta_tree->first_serial);
    Wsk_delta *leaf = nullptr;
    if (Wsk_errp e = find_leaf_delta(default_sid.c_str(), &leaf))
        return e;
    delta_tree->leaf = leaf;
    // Marks the deltas from the leaf up to the first one and stops at slot 0, whose serial is 0.
    for (Wsk_tree_node *n = leaf; n && n->serial != 0; n = n->parent)
        static_cast<Wsk_delta *>(n)->on_default_line = true;
    // Must come before find_sdata, which searches the children of the root.
    delta_tree->set_root(1);
    data_delta = find_sdata();
    return nullptr;
}

// Fills pfile_entries from lines made of old SID, new SID, user, date, time and the rest. A
// missing p-file is no error and leaves local_changes alone; one that can be read sets it, even
// without entries.
Wsk_errp Wsk_sfile::read_pfile()
{
    std::string name;
    if (!build_pfilename(name))
        return nullptr;
    // A p-file that exists but cannot be read would leave its edits out of the merge; a FIFO
    // or device in its place is such a file, refused without waiting for a writer.
    int fd = wsk_open_regular_at(AT_FDCWD, name.c_str(), O_RDONLY, true);
    FILE *f = fd < 0 ? nullptr : ::fdopen(fd, "r");
    if (fd >= 0 && !f)
        ::close(fd);
    if (!f)
        return errno == ENOENT
                   ? nullptr
                   : wsk_make_err(WSK_E_OPEN_READ, errno, libsccs_text(SCCS_OPEN_READ_FAILED), name.c_str());
    pfile_path = name;
    std::string text;
    int lineno = 0;
    Wsk_errp err;
    for (int c; !err;) {
        text.clear();
        while ((c = std::fgetc(f)) != EOF && c != '\n')
            text += char(c);
        // A last line without a newline is still handled; the read after it finds the end of the
        // file with no text and stops.
        if (c == EOF && text.empty())
            break;
        ++lineno;
        if (text.find_first_not_of(" \t") == std::string::npos)
            continue;
        Wsk_pfile entry;
        std::string *fields[] = {&entry.old_sid, &entry.new_sid, &entry.user, &entry.date,
                                 &entry.time};
        const std::size_t limits[] = {max_sid, max_sid, max_word, max_word, max_word};
        std::size_t pos = 0;
        for (int k = 0; k < 5 && !err; ++k) {
            std::size_t b = text.find_first_not_of(" \t", pos);
            std::size_t e = b == std::string::npos ? b : text.find_first_of(" \t", b);
            // Checks for a missing field first, since B takes part in the length that is compared
            // next.
            if (b == std::string::npos || (e == std::string::npos ? text.size() : e) - b > limits[k]) {
                err = wsk_make_err(WSK_E_BAD_DELTA_REFERENCE, 0, libsccs_text(SCCS_PFILE_BAD_FIELD), name.c_str(),
                                   lineno);
                break;
            }
            *fields[k] = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
            pos = e == std::string::npos ? text.size() : e;
        }
        if (!err) {
            // Begins with the blank behind the time, or is empty when the line ends there.
            entry.rest = text.substr(pos);
            pfile_entries.push_back(std::move(entry));
        }
    }
    std::fclose(f);
    if (!err)
        local_changes = true;
    return err;
}

// Goes on after a match, so that each entry made from this SID gets its delta.
void Wsk_sfile::find_delta_in_pfile(Wsk_delta *delta)
{
    for (auto &e : pfile_entries) {
        if (e.old_sid == delta->sid) {
            e.delta = delta;
            delta->open_for_edit = true;
        }
    }
}

// Goes on reading where buildtree stopped and ends at the descriptive text, so that text and body
// lines are not taken for flags. Without a flag, or with an empty one, the SID is "1", which
// samebranch takes as the trunk.
Wsk_errp Wsk_sfile::read_default_sid()
{
    default_sid = "1";
    while (getline()) {
        // A later piece of a long line may begin with the control byte by chance and is not a
        // control line.
        if (!line_start || line[0] != ctl)
            continue;
        if (line[1] == 't')
            break;
        if (line[1] == 'f' && line[2] == ' ' && line[3] == 'd') {
            // The SID starts at offset 5. When the flag line ends right behind its letter, offset
            // 4 is the newline, and stripping it gives an empty SID.
            std::string sid = strip_newline(std::string(line).substr(std::strlen(line) > 5 ? 5 : 4));
            if (!piece_done_ || sid.size() > std::size_t(max_sid))
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SID_TOO_LONG), line_count, path.c_str());
            if (!sid.empty())
                default_sid = sid;
        }
    }
    return nullptr;
}

// Walks from the highest serial down, so the first delta on the branch of SID is its newest. If
// the branch has no delta yet, the delta it starts from is used: "1.2.1" without any 1.2.1.x falls
// back to 1.2. Removed deltas are passed over, so the data delta is never chosen.
Wsk_errp Wsk_sfile::find_leaf_delta(const char *sid, Wsk_delta **out)
{
    std::string cut = sid;
    if (std::count(cut.begin(), cut.end(), '.') >= 2)
        cut.erase(cut.rfind('.'));
    Wsk_delta *fallback = nullptr;
    *out = nullptr;
    for (int s = delta_tree ? delta_tree->first_serial : 0; s >= 1; --s) {
        Wsk_delta *d = delta_tree->delta(s);
        if (d->serial == 0 || d->removed)
            continue;
        if (samebranch(sid, d->sid.c_str())) {
            *out = d;
            return nullptr;
        }
        if (d->sid == cut)
            fallback = d;
    }
    if (fallback) {
        *out = fallback;
        return nullptr;
    }
    return wsk_make_err(WSK_E_MELD_NO_LEAF_DELTA, 0, libsccs_text(SCCS_MELD_NO_LEAF_DELTA), sid, path.c_str());
}

// Makes times rise with the slots from LO to HI by setting a delta that is not later than the one
// before it to one second after that. Three deltas at second 59 end up with 59, 60 and 61: tm_sec
// may pass 59 and is not carried over, and the datetime text keeps the original date.
void Wsk_sfile::order_deltab(int lo, int hi)
{
    Wsk_delta *prev = nullptr;
    for (int s = lo; s <= hi; ++s) {
        Wsk_delta *d = delta_tree->delta(s);
        if (!d || d->serial == 0)
            continue;
        if (prev && cmptm(prev, d) <= 0) {
            d->time = prev->time;
            ++d->time.tm_sec;
        }
        prev = d;
    }
}

// Returns the serial of the last control line met. Text lines and later pieces of long lines leave
// it unchanged, so it can be asked after any getline.
int Wsk_sfile::get_serial()
{
    if (line_start && line[0] == ctl)
        current_serial = renumbered_serial(line);
    return current_serial;
}

// Maps a serial written in the body to the one its delta has in the changed tree, by the same
// steps as Wsk_sdata::insert_sdata. With a data delta inserted, 1 stays 1 and 2 becomes 3; with a
// fake root as well, 1 becomes 2 and then 3. The two must be changed together.
int Wsk_sfile::renumbered_serial(const char *text) const
{
    if (std::strlen(text) <= 3)
        return 0;
    errno = 0;
    long s = std::strtol(text + 3, nullptr, 10);
    // The upper bound leaves room for both increments, so the result cannot overflow; -1 marks a
    // number that is out of range.
    if (errno || s < 0 || s > INT_MAX - 2)
        return -1;
    if (fake_was_added())
        ++s;
    if (s > 1 && data_delta_inserted)
        ++s;
    return int(s);
}

Wsk_delta *Wsk_sfile::find_sdata() const
{
    if (!delta_tree || !delta_tree->root)
        return nullptr;
    for (Wsk_tree_node *n = delta_tree->root->first_child; n; n = n->next_sibling) {
        auto *d = static_cast<Wsk_delta *>(n);
        // Position and serial must both fit, not just the delta's own look, so a similar delta
        // elsewhere in the tree is not taken.
        if (d->serial == 2 && d->is_sdata())
            return d;
    }
    return nullptr;
}

// buildtree makes slot 1 the root; slot 0 is the root only after a fake node was put above it.
bool Wsk_sfile::fake_was_added() const
{
    return delta_tree && delta_tree->root && delta_tree->root == delta_tree->delta(0);
}

Wsk_errp Wsk_sfile::test_corrupted() const
{
    // A file that does not exist has nothing to check and gives no error.
    if (!exists(path.c_str()))
        return nullptr;
    char *argv[] = {const_cast<char *>("sccs"), const_cast<char *>("admin"),
                    const_cast<char *>("-h"), const_cast<char *>(path.c_str()), nullptr};
    // A check held up by a lock tells nothing: after the time limit it is given up.
    if (wsk_run_sccs_check(argv, admin_check_seconds) == Wsk_sccs_check::failed)
        return wsk_make_err(WSK_E_SFILE_CORRUPTED, 0, libsccs_text(SCCS_FILE_CORRUPTED), path.c_str());
    return nullptr;
}

// Changes the first letter of the last path component, so "SCCS/s.main" gives "SCCS/p.main". It
// refuses a name that does not begin with s and a path that ends in a slash.
bool Wsk_sfile::build_pfilename(std::string &out) const
{
    std::size_t slash = path.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (base >= path.size() || path[base] != 's')
        return false;
    out = path;
    out[base] = 'p';
    return true;
}

bool samebranch(const char *a, const char *b)
{
    int ra = 0, la = 0, ba = 0, rb = 0, lb = 0, bb = 0;
    int na = std::sscanf(a, "%d.%d.%d", &ra, &la, &ba);
    int nb = std::sscanf(b, "%d.%d.%d", &rb, &lb, &bb);
    if (na < 3 && nb < 3)
        return true;
    if (na < 3)
        la = ba = 0;
    if (nb < 3)
        lb = bb = 0;
    return ra == rb && la == lb && ba == bb;
}

void mkbranchsid(char *sid)
{
    if (char *nl = std::strchr(sid, '\n'))
        *nl = '\0';
    int dots = 0;
    char *third = nullptr;
    for (char *p = sid; *p; ++p)
        if (*p == '.' && ++dots == 3)
            third = p;
    std::size_t len = std::strlen(sid);
    if (dots == 1 || (dots == 2 && len > 0 && sid[len - 1] == '.'))
        *std::strchr(sid, '.') = '\0';
    else if (dots == 3)
        *third = '\0';
}

std::string mkbranchsid(const std::string &sid)
{
    std::vector<char> buf(sid.begin(), sid.end());
    buf.push_back('\0');
    mkbranchsid(buf.data());
    return buf.data();
}

// Allows at most nine digits in a row, so that each number fits an int when samebranch reads it
// with sscanf.
bool wsk_sid_numbers_fit(const std::string &sid)
{
    std::size_t run = 0;
    for (char c : sid) {
        run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run > 9)
            return false;
    }
    return true;
}

// Skips the control byte, the two letters and four words, then reads the two serials; what follows
// them is ignored. LINE needs at least one character. When the second number is missing, SERIAL
// has already been set although the result is false.
bool wsk_delta_line_serials(const char *line, int *serial, int *pred)
{
    // isspace of any locale for a byte
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *p = line + 1;
    // The letter, then the type after any blanks.
    for (int c = 0; c < 2; ++c) {
        if (c)
            while (blank(*p))
                ++p;
        if (!*p)
            return false;
        ++p;
    }
    // SID, date, time, user.
    for (int word = 0; word < 4; ++word) {
        while (blank(*p))
            ++p;
        if (!*p)
            return false;
        while (*p && !blank(*p))
            ++p;
    }
    for (int *out : {serial, pred}) {
        char *end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p)
            return false;
        *out = static_cast<int>(n);
        p = end;
    }
    return true;
}

// A 9 in SHAPE stands for any digit; every other character must match exactly, and so must the
// length.
bool wsk_has_shape(std::string_view text, std::string_view shape)
{
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shape[i] == '9' ? text[i] < '0' || text[i] > '9' : text[i] != shape[i])
            return false;
    return true;
}

// Tests the form, not the values: month 99 passes.
bool wsk_is_date_time(const std::string &text) { return wsk_has_shape(text, "99/99/99 99:99:99"); }

void parse_date_to_tm(const char *text, std::tm *tm)
{
    *tm = std::tm{};
    std::size_t len = std::strlen(text);
    // Each field is the two digits at its place ("YY/MM/DD hh:mm:ss"); a damaged one counts 0.
    auto num = [&](std::size_t off) {
        int n = 0;
        for (std::size_t i = off; i < off + 2 && i < len && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            n = n * 10 + (text[i] - '0');
        return n;
    };
    tm->tm_year = num(0);
    // Two-digit years below 70 belong to this century: "05" gives 105, that is 2005, while "70"
    // stays 1970.
    if (tm->tm_year < 70)
        tm->tm_year += 100;
    // tm counts months from 0, so "03" gives 2, and an unreadable month gives -1.
    tm->tm_mon = num(3) - 1;
    tm->tm_mday = num(6);
    tm->tm_hour = num(9);
    tm->tm_min = num(12);
    tm->tm_sec = num(15);
}

// Follows symbolic links, and any failure of stat counts as absent, not only a missing file.
bool exists(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}

// The result of unlink is dropped, so a caller that must know whether the file is gone has to look
// again. A symbolic link whose target is missing is left in place, because exists follows it.
void rm_if_exists(const char *path)
{
    if (exists(path))
        ::unlink(path);
}
