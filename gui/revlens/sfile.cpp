/*
 * Parses the header of an SCCS s-file, and the p-file beside it, into a tree of deltas that can be
 * searched and walked. Sfile drives the work: a Reader goes through the control lines in file
 * order, filling a Delta_tree, the flags and the descriptive text, and stops where the body
 * begins. The default SID is settled next, which fixes the leaf that walks start from. The p-file
 * comes last, because its entries mark deltas already in the tree. Parse errors travel as
 * Read_error and end up in Sfile's error text. Slot 0 of the delta table is the root above the
 * real deltas, which are indexed by serial number.
 */
#include "sfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>

#include "cmdname.h"

namespace {
constexpr char control = '\001';
constexpr int max_list_entries = 99;
constexpr int max_group_lines = 99;

struct Read_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class... A> std::string format(const char *fmt, A... args)
{
    int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(n, '\0');
    std::snprintf(out.data(), n + 1, fmt, args...);
    return out;
}

// The text of a control line from its fourth character on.
std::string tail(const std::string &line, std::size_t from = 3)
{
    return line.size() > from ? line.substr(from) : std::string();
}

std::vector<std::string> words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Compares field by field from the year down, so it works on months counted from 1 and on seconds
// past 59, with no conversion to a calendar time.
bool tm_earlier(const std::tm &a, const std::tm &b)
{
    return std::tie(a.tm_year, a.tm_mon, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec) <
           std::tie(b.tm_year, b.tm_mon, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec);
}

// "yy/mm/dd hh:mm:ss" into TM (year from 1900, month as written).
void mystrptime(const std::string &text, std::tm &tm)
{
    // Seventeen characters is the full length of "yy/mm/dd hh:mm:ss"; the check keeps the fixed
    // offsets below inside the text.
    if (text.size() < 17 || text[2] != '/')
        throw Read_error(format("%s: Internal error: %s\n", wsk_get_base_cmdname() ? wsk_get_base_cmdname() : "revlens",
                                "strptime"));
    tm = std::tm{};
    auto num = [&](std::size_t at) { return std::atoi(text.c_str() + at); };
    tm.tm_year = sccs_tm_year(num(0));
    // The month stays 1 to 12 here, unlike in sccs_date_tm, which counts from 0.
    tm.tm_mon = num(3);
    tm.tm_mday = num(6);
    tm.tm_hour = num(9);
    tm.tm_min = num(12);
    tm.tm_sec = num(15);
}

// Reads one s-file line by line, whole lines of any length.
class Reader {
public:
    Reader(std::istream &in, Sfile_flags &flags, std::string &desc, const std::string &file)
        : in_(in), flags_(flags), desc_(desc), file_(file)
    {
    }

    std::unique_ptr<Delta_tree> read();

private:
    bool next()
    {
        if (!std::getline(in_, line_))
            return false;
        // getline drops the line end. It is put back unless the file stopped without one, so that
        // stored comments and descriptive text keep their lines as written.
        if (!in_.eof())
            line_ += '\n';
        ++lineno_;
        return true;
    }
    char key() const { return line_.size() > 1 ? line_[1] : '\0'; }
    // False (after the warning) when the current line is no control line.
    bool check_first_char() const;
    void build_history_tree();
    void delta_line();
    std::vector<int> saveints() const;
    std::vector<std::string> savestrings(const char *what);
    void read_locks();
    void read_header_rest();
    // The lines up to the ^AT line, each with its line end, into the descriptive text.
    void read_descriptive_text();

    std::istream &in_;
    Sfile_flags &flags_;
    std::string &desc_;
    const std::string &file_;
    std::string line_;
    int lineno_ = 0;
    bool pending_ = false;  // line_ was read and not handled yet
    std::unique_ptr<Delta_tree> tree_;
    // The delta read last; the include, exclude, ignore, comment and MR lines that follow belong
    // to it.
    Delta *current_ = nullptr;
    // The statistics line comes ahead of its delta line, so its text waits here until delta_line()
    // uses it.
    std::string stats_;
};

bool Reader::check_first_char() const
{
    if (!line_.empty() && line_[0] == control)
        return true;
    // The unsigned type keeps a byte such as 0xe9 from being printed as a sign-extended
    // 0xffffffe9.
    unsigned char c = line_.empty() ? '\n' : line_[0];
    std::fprintf(stderr, "File \"%s\" is probably not an s-file\n", file_.c_str());
    std::fprintf(stderr, "on line %d expected ^A, but got '%c' (0x%x)\n", lineno_, c, c);
    return false;
}

void Reader::delta_line()
{
    // Skipping the control character and the key leaves seven words: type, SID, date, time, user,
    // serial and parent serial. "D 1.2 94/03/01 10:20:30 ann 2 1" is delta 2 with parent 1.
    auto f = words(line_.substr(2));
    if (f.size() < 7)
        throw Read_error(format("%s at %d: bad delta line '%s'\n", file_.c_str(), lineno_, line_.c_str()));
    int serial = std::atoi(f[5].c_str()), parent = std::atoi(f[6].c_str());
    if (!tree_) {
        if (serial < 1)
            throw Read_error(format("Delta serial number %d out of order in file \"%s\"", serial, file_.c_str()));
        // Deltas are stored newest first, so the first serial is the highest and sizes the table.
        // Each later one must be lower than the one before; serials that are skipped leave entries
        // whose serial is 0.
        tree_ = std::make_unique<Delta_tree>(serial);
    } else if (serial < 1 || serial >= current_->serial) {
        throw Read_error(format("Delta serial number %d out of order in file \"%s\"", serial, file_.c_str()));
    }
    // A parent is older than its child: this also keeps the ancestry walks finite.
    if (parent < 0 || parent >= serial)
        throw Read_error(format("Delta serial number %d out of order in file \"%s\"", parent, file_.c_str()));
    Delta &d = tree_->entry(serial);
    // The SID has to be filled in before the links are made, since add_child() sorts by it. The
    // parent's own line comes later in the file, but linking needs only its place in the table.
    d.get_delta_info(f, stats_);
    tree_->establish_tree_links(d);
    current_ = &d;
}

std::vector<int> Reader::saveints() const
{
    std::vector<int> out;
    for (const auto &w : words(tail(line_))) {
        if (static_cast<int>(out.size()) == max_list_entries)
            throw Read_error(format("%s at %d: too many entries in include/exclude\n", file_.c_str(), lineno_));
        out.push_back(std::atoi(w.c_str()));
    }
    return out;
}

std::vector<std::string> Reader::savestrings(const char *what)
{
    // The current line opens the group, and lines with the same key are added to it. The first
    // line with another key has then been read already, so pending_ hands it back to
    // build_history_tree().
    const char group = key();
    std::vector<std::string> out{tail(line_)};
    for (;;) {
        // A group must be followed by another control line, so end of file inside one is an error.
        if (!next())
            throw Read_error(format("%s at %d: bad format, hit eof\n", file_.c_str(), lineno_));
        if (line_.size() < 2 || line_[0] != control || key() != group) {
            pending_ = true;
            return out;
        }
        if (static_cast<int>(out.size()) == max_group_lines)
            throw Read_error(format("%s at %d: too many lines of %s\n", file_.c_str(), lineno_, what));
        out.push_back(tail(line_));
    }
}

void Reader::build_history_tree()
{
    while (pending_ || next()) {
        pending_ = false;
        // A line without the control character ends the delta table after a warning; the deltas
        // read up to then are kept.
        if (!check_first_char())
            break;
        const char k = key();
        if (k == 'u')
            break;
        if (k == 'd') {
            delta_line();
            continue;
        }
        if (k == 's') {
            stats_ = tail(line_);
            continue;
        }
        if (k == 'e' || k == 'h')
            continue;
        // These keys describe a delta, so one that appears before the first delta line is refused
        // instead of going through a null current_.
        if (!current_ && (k == 'i' || k == 'x' || k == 'g' || k == 'c' || k == 'm'))
            throw Read_error(format("%s at %d: unknown key letter '%s'\n", file_.c_str(), lineno_, line_.c_str()));
        switch (k) {
        case 'i': current_->includes = saveints(); break;
        case 'x': current_->excludes = saveints(); break;
        case 'g': current_->ignores = saveints(); break;
        case 'c': current_->comments = savestrings("comments"); break;
        case 'm': current_->mrs = savestrings("MRs"); break;
        default:
            throw Read_error(format("%s at %d: unknown key letter '%s'\n", file_.c_str(), lineno_, line_.c_str()));
        }
    }
    if (!tree_)
        throw Read_error(format("File \"%s\" has no sids\n", file_.c_str()));
    // Runs only after the whole table is read, because it compares neighbouring serials.
    tree_->adjust_delta_times();
}

void Reader::read_locks()
{
    // The lines between the u and U keys are skipped and nothing of them is kept.
    while (next())
        if (line_.size() > 1 && line_[0] == control && key() == 'U')
            return;
}

void Reader::read_header_rest()
{
    while (next()) {
        if (!check_first_char())
            return;
        if (key() == 'I')
            return;
        if (key() == 'f') {
            flags_.read_flag(line_);
        } else if (key() == 't') {
            read_descriptive_text();
        }
    }
}

void Reader::read_descriptive_text()
{
    while (next() && !(line_.size() > 1 && line_[0] == control && key() == 'T'))
        desc_ += line_;
}

std::unique_ptr<Delta_tree> Reader::read()
{
    // The three steps share one stream and each goes on where the last one stopped, so their order
    // is that of the file.
    build_history_tree();
    read_locks();
    read_header_rest();
    return std::move(tree_);
}

std::string dir_part(const std::string &path)
{
    auto slash = path.rfind('/');
    // "/src/a.c" gives "/src", while "/a.c" gives "/" and not an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

Sid_parts get_sid_info(const std::string &sid)
{
    Sid_parts p;
    int *fields[] = {&p.release, &p.level, &p.branch, &p.sequence};
    std::size_t at = 0;
    for (int *f : fields) {
        if (at >= sid.size())
            break;
        *f = std::atoi(sid.c_str() + at);
        auto dot = sid.find('.', at);
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return p;
}

// Two-digit years split at 68: 5 becomes 105 (2005), 68 becomes 168 (2068), and 94 stays 94
// (1994).
int sccs_tm_year(int yy) { return yy >= 0 && yy <= 68 ? yy + 100 : yy; }

void Sfile_flags::read_flag(const std::string &line)
{
    if (line.size() < 4)
        return;
    // In a flag line the letter is at index 3 and the value starts at index 5; a flag without a
    // value gives an empty string.
    std::string value = tail(line, 5);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    switch (line[3]) {
    case 'd': default_sid = value; break;
    case 'b': enable_branch = value; break;
    case 'c': ceiling_delta = value; break;
    case 'f': floor_delta = value; break;
    case 'i': no_kw_is_err = value; break;
    case 'j': allow_concurr = value; break;
    case 'l': lock_releases = value; break;
    case 'm': M_kw = value; break;
    case 'n': empty_skip_rel = value; break;
    case 'q': Q_kw = value; break;
    case 't': T_kw = value; break;
    case 'v': verif_prog = value; break;
    default: break;
    }
}

void Delta::get_delta_info(const std::vector<std::string> &fields, const std::string &statistics)
{
    // Any type other than D counts as removed. Such a delta stays in the table so that its
    // children keep their parent link, but find_sid() passes over it.
    removed = fields[0] != "D";
    sid = fields[1];
    date = fields[2] + " " + fields[3];
    mystrptime(date, time);
    user = fields[4];
    serial = std::atoi(fields[5].c_str());
    parent_serial = std::atoi(fields[6].c_str());
    stats = statistics;
}

// Goes from D towards the root until VISIT returns true. Slot 0 is visited as well and always ends
// the walk.
template <class F> void Delta_tree::walk_up(Delta *d, F visit)
{
    while (d) {
        if (visit(d) || d == &table_[0])
            return;
        d = d->parent;
    }
}

Delta *Delta_tree::find_sid(const std::string &sid)
{
    for (int s = 1; s <= Tree_size(); ++s)
        if (table_[s].serial && !table_[s].removed && table_[s].sid == sid)
            return &table_[s];
    return nullptr;
}

void Delta_tree::mark_delta_checked_out(const std::string &sid)
{
    if (Delta *d = find_sid(sid))
        d->checked_out = true;
}

void Delta_tree::establish_tree_links(Delta &d)
{
    Delta &parent = table_[d.parent_serial];
    d.parent = &parent;
    add_child(parent, d);
}

void Delta_tree::add_child(Delta &parent, Delta &d)
{
    const Sid_parts n = get_sid_info(d.sid);
    Delta **link = &parent.child;
    for (; *link; link = &(*link)->sibling) {
        const Sid_parts c = get_sid_info((*link)->sid);
        if (n.level > c.level || n.branch < c.branch)
            break;
    }
    d.sibling = *link;
    *link = &d;
}

void Delta_tree::adjust_delta_times()
{
    for (int i = 1; i < Tree_size(); ++i) {
        Delta &a = table_[i], &b = table_[i + 1];
        // Going upwards carries a correction along. With seconds 5, 3 and 4 for serials 1 to 3,
        // the second becomes 6 and the third 7. Only the broken-down time changes; the date text
        // stays as read.
        if (a.serial && b.serial && tm_earlier(b.time, a.time)) {
            b.time = a.time;
            ++b.time.tm_sec;
        }
    }
}

void Delta_tree::set_default_sid(const std::string &sid)
{
    default_sid_ = sid;
    findleaf();
}

void Delta_tree::findleaf()
{
    leaf_ = nullptr;
    const Sid_parts d = get_sid_info(default_sid_);
    auto on_default_branch = [&](const Delta &x) {
        const Sid_parts s = get_sid_info(x.sid);
        if (d.branch == 0 && s.branch == 0)
            return true;
        return d.release == s.release && (d.branch ? d.level : 0) == (s.branch ? s.level : 0) &&
               d.branch == s.branch;
    };
    for (int s = Tree_size(); s >= 1; --s) {
        if (!table_[s].serial || !on_default_branch(table_[s]))
            continue;
        // The newest match may be a removed delta; its nearest ancestor still present is then the
        // leaf, or there is none when the climb ends at the root.
        Delta *x = &table_[s];
        while (x && x != &table_[0] && x->removed)
            x = x->parent;
        leaf_ = x == &table_[0] ? nullptr : x;
        return;
    }
    // With no delta on the branch, the SID is cut before its second dot, so that 1.4.1 falls back
    // to delta 1.4. A SID with fewer dots is used whole.
    auto second_dot = default_sid_.find('.', default_sid_.find('.') + 1);
    const std::string cut = default_sid_.substr(0, second_dot);
    for (int s = Tree_size(); s >= 1; --s)
        if (table_[s].serial && table_[s].sid == cut)
            leaf_ = &table_[s];
    if (!leaf_)
        std::fprintf(stderr, "Could not find a leaf delta for default SID %s\nin file\n", default_sid_.c_str());
}

Delta *Delta_tree::get_nth_from_latest(int n)
{
    if (!leaf_)
        return nullptr;
    Delta *result = nullptr;
    int count = 0;
    walk_up(leaf_, [&](Delta *d) {
        result = d;
        // The leaf counts as the first: from leaf 1.4 on a plain trunk, 3 gives 1.2. A count
        // beyond the history ends at the root, which is replaced below by its first child.
        return ++count >= n;
    });
    return result == &table_[0] ? table_[0].child : result;
}

Delta *Delta_tree::get_common_ancestor(Delta *a, Delta *b)
{
    if (!a || !b)
        return nullptr;
    walk_up(a, [](Delta *d) { return (d->color = true, false); });
    Delta *found = nullptr;
    walk_up(b, [&](Delta *d) { return d->color ? (found = d, true) : false; });
    walk_up(a, [](Delta *d) { return (d->color = false, false); });
    // Both walks reach slot 0, so a meeting there means that the deltas have no real ancestor in
    // common.
    return found == &table_[0] ? nullptr : found;
}

std::string Delta_tree::get_common_ancestor(const std::string &a, const std::string &b)
{
    Delta *d = get_common_ancestor(find_sid(a), find_sid(b));
    return d ? d->sid : std::string();
}

Sfile::Sfile(const std::string &clear_file, int mode) : filename_(clear_file)
{
    // Without a slash there is no directory to look for SCCS in, so nothing is read.
    if (clear_file.find('/') == std::string::npos)
        return;
    // Only read_history parses the s-file and builds a tree; other modes just test that it exists.
    // The p-file is read either way, but deltas can be marked only when there is a tree.
    under_sccs_ = mode == read_history ? read_sfile() : sfile_exists();
    if (!under_sccs_)
        return;
    read_pfile();
    if (tree_)
        for (const auto &p : pfile_)
            if (!p.parent_sid.empty())
                tree_->mark_delta_checked_out(p.parent_sid);
}

bool Sfile::read_sfile()
{
    std::ifstream in(get_sname(), std::ios::binary);
    if (!in)
        return false;
    try {
        tree_ = Reader(in, flags_, desc_text_, filename_).read();
    } catch (const Read_error &e) {
        // The message is kept and the half-built tree dropped, so a file that cannot be parsed
        // counts as not under SCCS.
        error_ = e.what();
        tree_.reset();
        return false;
    }
    std::string sid = flags_.default_sid;
    // Without a default SID flag, the newest delta that is not removed takes its place.
    for (int s = tree_->Tree_size(); sid.empty() && s >= 1; --s)
        if (tree_->entry(s).serial && !tree_->entry(s).removed)
            sid = tree_->entry(s).sid;
    tree_->set_default_sid(sid);
    return true;
}

void Sfile::read_pfile()
{
    std::ifstream in(get_pname());
    if (!in)
        return;
    pfile_present_ = true;
    for (std::string line; std::getline(in, line);)
        pfile_.push_back(Pfile::read_pfile_contents(line));
}

Pfile Pfile::read_pfile_contents(const std::string &line)
{
    auto w = words(line);
    // Padding to five words makes a short or blank line give empty fields; words after the fifth
    // are dropped.
    w.resize(std::max<std::size_t>(w.size(), 5));
    return {w[0], w[1], w[2], w[3], w[4]};
}

const Pfile *Pfile::get_match(const std::vector<Pfile> &entries, std::size_t from, const std::string &sid)
{
    // FROM lets a caller continue the search behind an earlier match.
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].new_sid == sid)
            return &entries[i];
    return nullptr;
}

// Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is returned.
std::string Sfile::get_basename() const { return filename_.substr(filename_.rfind('/') + 1); }
std::string Sfile::get_dirname() const { return dir_part(filename_); }
// "/src/a.c" has its history in "/src/SCCS/s.a.c" and its p-file in the same directory.
std::string Sfile::get_sname() const { return get_dirname() + "/SCCS/s." + get_basename(); }
std::string Sfile::get_pname() const { return get_dirname() + "/SCCS/p." + get_basename(); }

bool Sfile::sfile_exists() const
{
    struct stat st;
    return stat(get_sname().c_str(), &st) == 0;
}

Delta *Sfile::find_delta_w_sid(const std::string &sid) { return tree_ ? tree_->find_sid(sid) : nullptr; }

const Pfile *Sfile::get_pfile(const Delta &d) const
{
    if (!d.checked_out)
        return nullptr;
    // Several entries can name the same parent SID; the first one in the file is returned.
    for (const auto &p : pfile_)
        if (p.parent_sid == d.sid)
            return &p;
    return nullptr;
}

const Pfile *Sfile::get_pfile(const std::string &new_sid) const { return Pfile::get_match(pfile_, 0, new_sid); }

bool Sfile::is_next_delta(const std::string &sid) const { return !pfile_.empty() && pfile_.front().new_sid == sid; }

const std::string *Sfile::checked_out_sid() const
{
    // The pointer leads into the first p-file entry, so it is valid only as long as this Sfile
    // keeps its entries.
    return pfile_present_ && !pfile_.empty() ? &pfile_.front().parent_sid : nullptr;
}

std::string escape_comment(const std::string &text)
{
    std::string out;
    // For text placed between single quotes in a shell line: the quote is closed, an escaped one
    // added and the quoting reopened, so don't becomes don'\''t. The caller supplies the outer
    // quotes.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}
