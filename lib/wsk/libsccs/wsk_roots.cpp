// The cheap reader of an s-file's root deltas, for name tables and rename matching.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "libsccs_cat.h"
#include "libutil_cat.h"
#include "wsk_mmap.h"
#include "wsk_sfile.h"

namespace {

// Reads only the delta table of an s-file and builds a tree of serial 1 and the deltas directly on
// it. The entry points differ in where the bytes come from: a path, a name under an open
// directory, or memory. Each passes its reader to the read_roots template, makes serial 1 the root
// and hands the result over only on success, so OUT stays null after an error. Some callers also
// receive the user and comments of serial 2 on 1.
constexpr char ctl = '\001';

std::string text_from(const std::string &line, std::size_t pos)
{
    // A line too short for POS still yields its newline, so "^Ac\n" read from position 3 gives a
    // blank comment line instead of nothing.
    if (line.size() <= pos)
        return line.empty() || line.back() != '\n' ? std::string() : std::string("\n");
    return line.substr(pos);
}

// Lines of the s-file through the mapped reader.
class Line_reader {
public:
    explicit Line_reader(const std::string &path) : map_(path.c_str(), nullptr, 65536) {}
    // NAME in the directory DIR whose descriptor is DIR_FD (names kept, not copied).
    Line_reader(const char *name, const char *dir, int dir_fd) : map_(name, dir, 65536) { map_.set_dir_fd(dir_fd); }
    Wsk_errp open()
    {
        Wsk_errp e = map_.open();
        if (!e) {
            size_ = map_.file_size();
            open_ = true;
        }
        return e;
    }
    long size() const { return size_; }
    // The next line; false at the end or on an error (kept in err).
    bool next(std::string &out)
    {
        out.clear();
        // Once err is set no further line is read, and OUT is empty whenever the result is false.
        if (!open_ || err || !map_.gets(buf_, sizeof buf_, &err))
            return false;
        out = buf_;
        ++lineno;
        return true;
    }
    void close()
    {
        if (open_)
            map_.close();
        open_ = false;
    }
    int lineno = 0;
    Wsk_errp err;

private:
    Wsk_mmap map_;
    char buf_[4096];
    long size_ = 0;
    bool open_ = false;
};

// Lines of an s-file held in memory, cut as the mapped reader cuts them.
class Bytes_reader {
public:
    // Path and bytes are held by reference, so both must outlive the reader.
    Bytes_reader(const std::string &path, const std::string &bytes) : path_(path), bytes_(bytes) {}
    Wsk_errp open() { return nullptr; }
    long size() const { return long(bytes_.size()); }
    bool next(std::string &out)
    {
        out.clear();
        if (err || pos_ >= bytes_.size())
            return false;
        std::size_t nl = bytes_.find('\n', pos_);
        // Bytes after the last newline are not returned as a line; they count as the end, not as
        // an error.
        if (nl == std::string::npos)
            return false;
        if (nl + 1 - pos_ > line_max) {
            err = wsk_make_err(WSK_E_LINE_TOO_LONG, 0, libutil_text(UTIL_LINE_TOO_LONG), path_.c_str());
            return false;
        }
        out.assign(bytes_, pos_, nl + 1 - pos_);
        pos_ = nl + 1;
        ++lineno;
        return true;
    }
    void close() {}
    int lineno = 0;
    Wsk_errp err;

private:
    // The newline is included: 4095 characters and a closing NUL fill the 4096-byte buffer of
    // Line_reader.
    static constexpr std::size_t line_max = 4095;
    const std::string &path_;
    const std::string &bytes_;
    std::size_t pos_ = 0;
};

// On success sf.delta_tree is set, which the callers rely on when they call set_root.
template <class Reader> Wsk_errp read_roots(Wsk_sfile &sf, Reader &in, Wsk_data_delta_text *data);

}  // namespace

Wsk_errp build_tree_of_roots(const char *name, const char *dir, std::unique_ptr<Wsk_sfile> *out)
{
    out->reset();
    std::string path = dir ? std::string(dir) + "/" + name : std::string(name);
    auto sf = std::make_unique<Wsk_sfile>(path.c_str());
    Line_reader in(sf->path);
    if (Wsk_errp err = read_roots(*sf, in, nullptr))
        return err;
    sf->delta_tree->set_root(1);
    *out = std::move(sf);
    return nullptr;
}

// The joined path names the file in the Wsk_sfile, while the reader gets NAME with DIR_FD. DIR
// must not be null here, unlike in build_tree_of_roots, because it goes straight into a
// std::string.
Wsk_errp build_tree_of_roots_at(int dir_fd, const char *name, const char *dir, std::unique_ptr<Wsk_sfile> *out)
{
    out->reset();
    auto sf = std::make_unique<Wsk_sfile>((std::string(dir) + "/" + name).c_str());
    Line_reader in(name, dir, dir_fd);
    if (Wsk_errp err = read_roots(*sf, in, nullptr))
        return err;
    sf->delta_tree->set_root(1);
    *out = std::move(sf);
    return nullptr;
}

// DATA may be null. It is changed only if the table has serial 2 on 1, so the caller must
// initialize it, and after an error it may be partly filled.
Wsk_errp wsk_roots_and_data(const char *path, std::unique_ptr<Wsk_sfile> *out, Wsk_data_delta_text *data)
{
    out->reset();
    auto sf = std::make_unique<Wsk_sfile>(path);
    Line_reader in(sf->path);
    if (Wsk_errp e = read_roots(*sf, in, data))
        return e;
    sf->delta_tree->set_root(1);
    *out = std::move(sf);
    return nullptr;
}

Wsk_errp wsk_roots_from_bytes(const char *path, const std::string &bytes, std::unique_ptr<Wsk_sfile> *out,
                              Wsk_data_delta_text *data)
{
    out->reset();
    auto sf = std::make_unique<Wsk_sfile>(path);
    Bytes_reader in(sf->path, bytes);
    if (Wsk_errp e = read_roots(*sf, in, data))
        return e;
    sf->delta_tree->set_root(1);
    *out = std::move(sf);
    return nullptr;
}

namespace {

template <class Reader> Wsk_errp read_roots(Wsk_sfile &sfile, Reader &in, Wsk_data_delta_text *data)
{
    Wsk_sfile *sf = &sfile;
    const char *p = sf->path.c_str();
    bool in_data = false;  // the comments read belong to the data delta's place (serial 2 on 1)
    if (Wsk_errp e = in.open())
        return e;

    std::string text, stats;
    bool have_text = false, seen_u = false;
    int prev_serial = 0;
    Wsk_delta *cur = nullptr;  // the delta being built, null for one that is skipped
    for (;;) {
        if (!have_text && !in.next(text)) {
            if (in.err)
                return std::move(in.err);
            break;
        }
        have_text = false;
        // For an empty string text[0] is '\0', so that is refused as well.
        if (text[0] != ctl)
            return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_ROOTS_NOT_AN_SFILE), p, in.lineno,
                                static_cast<unsigned char>(text[0]), static_cast<unsigned char>(text[0]));
        char letter = text.size() > 1 ? text[1] : '\n';
        switch (letter) {
        case 'u':
            seen_u = true;
            break;
        case 's':
            // The ^As line comes before its ^Ad, so the statistics wait here until it is known
            // whether the delta is kept.
            stats = text_from(text, 3);
            break;
        case 'd': {
            int serial = 0, pred = 0;
            if (text.size() < 6 ||
                !wsk_delta_line_serials(text.c_str(), &serial, &pred))
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), in.lineno, p);
            auto &tree = sf->delta_tree;
            if (!tree) {
                // The first entry has the highest serial and sets the number of slots. An entry
                // takes more than one byte, so a serial above the file size cannot be real and is
                // refused before memory is allocated for it.
                if (serial < 1 || serial > in.size())
                    return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), serial,
                                        in.lineno, p);
                tree = std::make_unique<Wsk_delta_tree>(serial);
            } else if (serial > prev_serial) {
                return wsk_make_err(WSK_E_SERIAL_ORDER, 0, libsccs_text(SCCS_ROOTS_SERIAL_OUT_OF_ORDER), serial, p);
            }
            if (serial < 1)
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), serial, in.lineno,
                                    p);
            if (pred < 0 || pred >= serial)
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_SERIAL_OUTSIDE_TABLE), pred, in.lineno, p);
            prev_serial = serial;
            cur = nullptr;
            in_data = data && serial == 2 && pred == 1;
            if (in_data) {
                std::size_t sid_end = text.find(' ', 5);
                // The date-time takes 17 characters and a blank, hence 18. In "^Ad D 1.2 24/01/02
                // 10:11:12 joe 2 1" the blank after the SID is at position 8, so the user starts
                // at 27.
                std::size_t user_pos = (sid_end == std::string::npos ? text.size() : sid_end + 1) + 18;
                std::size_t user_end = text.find_first_of(" \n", user_pos);
                data->user = user_pos < text.size() ? text.substr(user_pos, user_end == std::string::npos
                                                                                   ? std::string::npos
                                                                                   : user_end - user_pos)
                                                    : std::string();
                data->comments.clear();
            }
            Wsk_delta *d = tree->delta(serial);
            // Only type D entries that are serial 1 or sit on it are kept, and a slot already
            // filled is left alone. DATA is taken before this test, so a removed serial 2 still
            // supplies it.
            if (text[3] != 'D' || (serial != 1 && pred != 1) || d->serial != 0)
                break;
            // Date-time and user by position, as in the full reader.
            std::size_t sid_end = text.find(' ', 5);
            std::size_t dt = sid_end == std::string::npos ? text.size() : sid_end + 1;
            std::size_t user_pos = dt + 18;
            // The length test must come first. It also catches a line with no blank after the SID,
            // where dt is the size of the text, before the substr calls are evaluated.
            if (user_pos >= text.size() || !wsk_sid_numbers_fit(text.substr(5, dt - 1 - 5)) ||
                !wsk_is_date_time(text.substr(dt, 17)))
                return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsccs_text(SCCS_MALFORMED_DELTA_ENTRY), in.lineno, p);
            std::size_t user_end = text.find_first_of(" \n", user_pos);
            Wsk_delta *parent = tree->delta(pred);
            // Serials do not rise through the table, so adding each child at the front leaves the
            // siblings in ascending order. Children are linked to slot 1 before serial 1 itself is
            // read; its own predecessor can only be 0, and slot 0 exists.
            d->parent = parent;
            d->next_sibling = parent->first_child;
            parent->first_child = d;
            d->stats = stats;
            d->datetime = text.substr(dt, 17);
            d->user = text.substr(user_pos, user_end == std::string::npos ? std::string::npos
                                                                          : user_end - user_pos);
            d->serial = serial;
            d->pred_serial = pred;
            // Points into sf->path, so it is valid only as long as the Wsk_sfile lives.
            d->sfile = p;
            d->fake = d->is_fake();
            ++tree->node_count;
            cur = d;
            break;
        }
        case 'i':
        case 'x':
        case 'g':
        case 'h':
            break;
        case 'm':
        case 'c': {
            bool keep = letter == 'c' && cur;
            bool keep_data = letter == 'c' && in_data;
            for (;;) {
                if (keep)
                    cur->comments.push_back(text_from(text, 3));
                if (keep_data)
                    data->comments.push_back(text_from(text, 3));
                if (!in.next(text))
                    return in.err
                               ? std::move(in.err)
                               : wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_ROOTS_TABLE_CUT_SHORT), p);
                if (text.size() < 2 || text[0] != ctl || text[1] != letter)
                    break;
            }
            // The inner loop stops at the first line with another letter. That line is still in
            // TEXT, and the flag makes the outer loop handle it instead of reading past it.
            have_text = true;
            break;
        }
        case 'e':
            // Outside an entry nothing is being built, so comment lines found there are read but
            // not kept.
            cur = nullptr;
            in_data = false;
            break;
        default:
            return wsk_make_err(WSK_E_BAD_CONTROL_CHAR, 0, libsccs_text(SCCS_ROOTS_UNKNOWN_CONTROL), letter, p,
                                in.lineno);
        }
        // The break in case 'u' leaves only the switch; this one ends the loop, so nothing after
        // ^Au is read.
        if (seen_u)
            break;
    }
    in.close();
    if (!seen_u)
        return wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_ROOTS_NO_TABLE_END), p);
    // A table that ends without any ^Ad has no tree, and the callers would dereference null.
    if (!sf->delta_tree)
        return wsk_make_err(WSK_E_NO_DELTAS, 0, libsccs_text(SCCS_ROOTS_NO_DELTAS), p);
    return nullptr;
}

}  // namespace
