/*
 * Writes and reads a text list of SCCS files, each with the SmIDs of its root delta and of one
 * chosen delta, closed by a checksum line. A writer calls set_name(), write_header(), then
 * add_to_list() or the write calls, then write_cs() and close(). A reader calls read_header() and
 * then read() until the entry comes back null. Both directions share stream_, which is null while
 * nothing is open; errors come back as Wsk_errp, null meaning success.
 */
#include "wsk_snapmark.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "libsnt_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_nametable.h"
#include "wsk_path.h"
#include "wsk_sndata.h"

namespace {

// Each line here is blank or begins with '#', so getline() skips the whole text; a line without
// the '#' would be read as an entry.
const char legend[] =
    "\n"
    "# To use this snapmark to extract the specified deltas for the files\n"
    "# listed below you must have access to the above directory or some\n"
    "# other directory that contains a copy of the same SCCS source hierarchy.\n"
    "# The file names listed below are relative to the workspace.\n"
    "#\n"
    "# This file may be checked in to SCCS.\n"
    "# Lines that begin with a # anywhere in the file are ignored.\n"
    "#\n"
    "# Format:\n"
    "# sfilename (previously SID) date time user hex hex hex hex hex hex hex hex\n"
    "#\n"
    "# First four hex's are the SCCS Mergeable Id of the root delta of the\n"
    "# containing delta tree.\n"
    "# Last four hex's are the SMID of the desired delta.\n"
    "\n";

bool starts_with(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

Wsk_errp open_for_reading_error(libsnt_name number, const std::string &name)
{
    return wsk_make_err(WSK_E_OPEN_READ, errno, libsnt_text(number), name.c_str());
}

}  // namespace

// Adds each byte times a weight that cycles with its position: 4 for the first byte, up to 10 for
// the seventh, 3 for the eighth. "abc" gives 97*4 + 98*5 + 99*6 = 1472.
long wsk_snapmark_sum(const std::string &bytes, std::size_t length)
{
    constexpr std::size_t block = 65536;
    long sum = 0;
    auto fold = [&sum] {
        // Adds the high part to the low 16 bits. The second pass takes in the carry of the first:
        // 0x1FFFF becomes 0x10000, then 1.
        sum = (sum >> 16) + (sum & 0xFFFF);
        sum = (sum >> 16) + (sum & 0xFFFF);
    };
    for (std::size_t pos = 0; pos < length && pos < bytes.size(); ++pos) {
        // The unsigned cast keeps bytes above 0x7F from being subtracted where char is signed.
        sum += static_cast<unsigned char>(bytes[pos]) * static_cast<long>(((pos + 1) % 8) + 3);
        // Folding per block keeps the running total small enough for the two passes of the last
        // fold to reach 16 bits.
        if ((pos + 1) % block == 0)
            fold();
    }
    fold();
    return sum;
}

long wsk_snapmark_checksum(const std::string &bytes, long *stored)
{
    static const char mark[] = "#CS=";
    *stored = -1;
    // One final newline is left out so that the search below finds the newline before the last
    // line, not the one that ends it. In "abc\n#CS=1\n" the end is 9, the newline found is at 3
    // and the last line starts at 4.
    std::size_t end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    std::size_t line = bytes.rfind('\n', end == 0 ? std::string::npos : end - 1);
    line = line == std::string::npos ? 0 : line + 1;
    if (bytes.compare(line, 4, mark) != 0)
        return wsk_snapmark_sum(bytes, bytes.size());
    *stored = std::strtol(bytes.c_str() + line + 4, nullptr, 16);
    // The checksum line is not part of its own sum.
    long sum = wsk_snapmark_sum(bytes, line);
    // Files written while an earlier "#CS=" (in a comment) ended the summed bytes.
    std::size_t first = bytes.find(mark);
    // The shorter sum is tried only after a mismatch and returned only if it matches; otherwise
    // the caller gets the full sum and sees the difference.
    if (sum != *stored && first < line) {
        long before = wsk_snapmark_sum(bytes, first);
        if (before == *stored)
            return before;
    }
    return sum;
}

// Defined here, where Wsk_sndata is a complete type, as the owning pointers in entries_ need for
// deletion. It does not close stream_; that is for close().
Wsk_snapmark::~Wsk_snapmark() = default;

void Wsk_snapmark::set_name(const char *name)
{
    // "-" is kept as it stands and not turned into a path.
    if (name && std::strcmp(name, "-") == 0) {
        name_ = name;
        return;
    }
    char out[WSK_PATH_MAX];
    // The file is opened by name again for the checksum, so a full path keeps it the same file if
    // the working directory changes in between.
    name_ = wsk_fully_qualify(name ? name : "snapmark.out", out);
}

// Null means the current directory. A missing directory is created; an existing one must be a
// directory and, unless allow_nonempty is set, have no entries besides "." and "..".
Wsk_errp Wsk_snapmark::set_destination_dir(const char *dir)
{
    destination_ = dir ? dir : ".";
    const char *d = destination_.c_str();
    struct stat st;
    if (::stat(d, &st) != 0) {
        if (errno == ENOENT)
            return wsk_create_dirs(d);
        return wsk_make_err(WSK_E_SNAP_DESTINATION, errno, libsnt_text(SNT_DEST_STAT), d);
    }
    if (!S_ISDIR(st.st_mode))
        return wsk_make_err(WSK_E_SNAP_NOT_A_DIRECTORY, 0, libsnt_text(SNT_NOT_A_DIR), d);
    DIR *dp = ::opendir(d);
    if (!dp)
        return wsk_make_err(WSK_E_OPENDIR, errno, libsnt_text(SNT_OPENDIR), d);
    bool empty = true;
    while (struct dirent *de = ::readdir(dp))
        if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
            empty = false;
    ::closedir(dp);
    if (!empty && !is(allow_nonempty))
        return wsk_make_err(WSK_E_SNAP_DEST_NOT_EMPTY, 0, libsnt_text(SNT_DEST_NOT_EMPTY), d);
    return nullptr;
}

Wsk_errp Wsk_snapmark::unopened() const
{
    return wsk_make_err(WSK_E_SNAP_WRITE_UNOPENED, 0, "%s", libsnt_text(SNT_WRITE_UNOPENED));
}

Wsk_errp Wsk_snapmark::put(const std::string &text, bool copied_entry)
{
    if (!stream_)
        return unopened();
    // The flag changes only which error is reported: copied entries get the bad-line error, other
    // text the one from the write itself.
    if (Wsk_errp e = fputs_N_check(text.c_str(), stream_, name_.c_str()))
        return copied_entry ? wsk_make_err(WSK_E_SNAP_BAD_LINE, 0, "%s", libsnt_text(SNT_WRITE_LINE)) : std::move(e);
    // Standard output cannot be read back, so write_cs() sums this copy instead.
    if (to_stdout())
        written_ += text;
    return nullptr;
}

Wsk_errp Wsk_snapmark::write_header(const std::vector<std::string> *comment)
{
    if (is(preview))
        return nullptr;
    if (to_stdout()) {
        stream_ = stdout;
    } else {
        // The scope ends with this branch, so only the creation of the file runs under that mask.
        Wsk_child_umask_scope user_mask;  // the file gets the user's mode bits
        stream_ = std::fopen(name_.c_str(), "w");
        if (!stream_)
            return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsnt_text(SNT_OPEN_WRITE), name_.c_str());
    }
    char user[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_get_user(user, nullptr))
        return e;
    char when[101];
    std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%x %X", std::localtime(&now));

    std::string text = "VERSION 1\n# Snapmark File\n#\n# Created by " + std::string(user) + " " + when + "\n";
    // The prefix makes getline() skip these lines when the file is read; empty comment lines are
    // left out.
    if (comment)
        for (const std::string &line : *comment)
            if (!line.empty())
                text += "# COMMENT: " + line + "\n";
    // Without a root the line stays blank, and read_header() then finds no workspace line.
    const char *root = workspace_ ? workspace_->get_absname() : nullptr;
    text += "#\n# This snapmark was created from the SCCS files located under\n"
            "# the workspace (or directory):\n\n";
    text += std::string(root ? root : "") + "\n" + legend;
    return put(text, false);
}

Wsk_errp Wsk_snapmark::write(const Wsk_sndata &entry)
{
    if (!stream_)
        return unopened();  // before the entry's text is made from its s-file
    return put(entry.print(), false);
}

Wsk_errp Wsk_snapmark::write_data(const Wsk_sndata &entry)
{
    if (is(preview))
        return nullptr;
    return put(entry.write(), true);
}

Wsk_errp Wsk_snapmark::close()
{
    if (!stream_)
        return nullptr;
    std::FILE *f = stream_;
    // Cleared before the result is known, so a second call does nothing even after a failed close.
    stream_ = nullptr;
    // Standard output is flushed but left open for the rest of the process.
    if (f == stdout)
        return std::fflush(stdout) == 0 ? nullptr : fprintf_close_err_message(name_.c_str());
    return fclose_N_check(f, name_.c_str());
}

// Works in two modes. With an s-file it makes, reports and writes one entry; with only a name it
// walks that directory and calls itself for each subdirectory and for each s-file found. The first
// error ends the whole walk.
Wsk_errp Wsk_snapmark::add_to_list(const char *name, const char *sfile)
{
    if (sfile) {
        auto entry = std::make_unique<Wsk_sndata>();
        if (Wsk_errp e = entry->set(sfile))
            return e;
        if (name) {
            entry->name = name;
        } else {
            char gname[WSK_PATH_MAX];
            const char *root = workspace_ ? workspace_->get_absname() : nullptr;
            // No name was given, as when the walk below calls, so it is made from the s-file's
            // path and the workspace root.
            entry->name = wsk_make_gname(sfile, gname, root);
        }
        const Wsk_delta *recorded = entry->sfile->delta_tree->leaf_delta();
        if (!is(quiet))
            std::printf("%s: %s %s\n", libsnt_text(SNT_SNAPMARK_LABEL), entry->name.c_str(),
                        recorded->current_sid().c_str());
        if (!is(preview))
            if (Wsk_errp e = write(*entry))
                return e;
        // Entries are remembered only when a workspace is set but does not exist; each new one is
        // compared with those kept, and a repeated root SmID is an error.
        if (workspace_ && !workspace_->exists()) {
            for (const auto &kept : entries_)
                if (wsk_smid_equal(&kept->root_smid, &entry->root_smid))
                    return wsk_make_err(WSK_E_SNAP_DESTINATION, 0, "%s", libsnt_text(SNT_DUPLICATE_SMIDS));
            entry->sfile.reset();  // only the SmIDs are compared later
            entries_.push_back(std::move(entry));
        }
        ++count;
        return nullptr;
    }
    if (!name)
        return nullptr;
    DIR *dp = ::opendir(name);
    // Names that cannot be opened as directories are passed over without an error; the walk relies
    // on this for plain files.
    if (!dp)
        return nullptr;
    struct stat st;
    // opendir() follows symbolic links, so lstat() is needed to notice one; not descending into
    // links keeps the walk from looping.
    if (::lstat(name, &st) != 0) {
        ::closedir(dp);
        return wsk_make_err(WSK_E_SNAP_STAT, errno, libsnt_text(SNT_STAT_DIR), name);
    }
    if (S_ISLNK(st.st_mode)) {
        ::closedir(dp);
        return nullptr;
    }
    // Subdirectories first, then the directory's own s-files; each in name order.
    std::vector<std::string> subdirs;
    bool has_sccs = false;
    while (struct dirent *de = ::readdir(dp)) {
        const char *n = de->d_name;
        // SCCS is only noted here, since its s-files are handled after the subdirectories, and the
        // metadata directory is left out.
        if (!std::strcmp(n, "SCCS"))
            has_sccs = true;
        else if (std::strcmp(n, ".") && std::strcmp(n, "..") && std::strcmp(n, WSK_METADATA_DIR))
            subdirs.push_back(n);
    }
    ::closedir(dp);
    // readdir() gives no fixed order; sorting makes the same tree list its entries in the same
    // order.
    std::sort(subdirs.begin(), subdirs.end());
    const std::string dir = name;
    for (const std::string &sub : subdirs)
        if (Wsk_errp e = add_to_list((dir + "/" + sub).c_str(), nullptr))
            return e;
    if (!has_sccs)
        return nullptr;
    const std::string sccs = dir + "/SCCS";
    DIR *sp = ::opendir(sccs.c_str());
    if (!sp)
        return nullptr;
    std::vector<std::string> sfiles;
    // Only names beginning with "s." are history files; other files in SCCS are ignored.
    while (struct dirent *de = ::readdir(sp))
        if (!std::strncmp(de->d_name, "s.", 2))
            sfiles.push_back(de->d_name);
    ::closedir(sp);
    std::sort(sfiles.begin(), sfiles.end());
    for (const std::string &s : sfiles)
        if (Wsk_errp e = add_to_list(nullptr, (sccs + "/" + s).c_str()))
            return e;
    return nullptr;
}

Wsk_errp Wsk_snapmark::check_version()
{
    char first[1024];
    if (!std::fgets(first, sizeof first, stream_))
        return wsk_make_err(WSK_E_NO_VERSION, 0, libsnt_text(SNT_NO_VERSION), name_.c_str());
    if (!starts_with(first, "VERSION"))
        return wsk_make_err(WSK_E_NO_VERSION, 0, libsnt_text(SNT_NO_VERSION_WORD), name_.c_str());
    const char *blank = std::strchr(first, ' ');
    if (!blank)
        return wsk_make_err(WSK_E_NO_VERSION, 0, libsnt_text(SNT_NO_VERSION_BLANK), name_.c_str());
    // atoi() stops at the first non-digit, so "1 extra" is version 1, and text without a number
    // gives 0 and fails as a mismatch.
    int version = std::atoi(blank + 1);
    if (version != 1)
        return wsk_make_err(WSK_E_VERSION_MISMATCH, 0, libsnt_text(SNT_VERSION_MISMATCH), name_.c_str(), 1, version,
                            "2.1");
    return nullptr;
}

Wsk_errp Wsk_snapmark::read_header()
{
    stream_ = std::fopen(name_.c_str(), "r");
    if (!stream_)
        return open_for_reading_error(SNT_OPEN_READ, name_);
    if (Wsk_errp e = check_version())
        return e;
    // Remembered before getline() consumes a line that may turn out to be the first entry.
    long after_version = std::ftell(stream_);
    const char *l = getline();
    // Entry names are relative to the workspace, so a leading '/' marks the root line.
    if (l && l[0] == '/') {
        std::string root = l;
        if (!root.empty() && root.back() == '\n')
            root.pop_back();
        Wsk_errp err;
        auto ws = std::make_unique<Wsk_workspace>(root.c_str(), &err);
        if (err)
            return err;
        set_ws(std::move(ws));
        return nullptr;
    }
    // Going back also clears the end-of-file state, in case getline() ran through the whole file.
    if (std::fseek(stream_, after_version, SEEK_SET) != 0)
        return wsk_make_err(WSK_E_SNAP_SEEK_HEADER, errno, libsnt_text(SNT_SEEK_HEADER), name_.c_str());
    return nullptr;
}

// Returns the next line that is not blank or a comment, or null at the end or with no stream. The
// pointer is into line_, which the next call overwrites.
const char *Wsk_snapmark::getline()
{
    set_flag(on_leaf_line, false);
    set_flag(on_sdata_line, false);
    while (stream_ && std::fgets(line_, sizeof line_, stream_)) {
        // These two prefixes begin with '#', so they must be tested before the comment check
        // below, which would skip them.
        if (starts_with(line_, "#sdata=")) {
            set_flag(on_sdata_line);
            return line_;
        }
        if (starts_with(line_, "#leaf=")) {
            set_flag(on_leaf_line);
            return line_;
        }
        if (line_[0] == '#' || !std::strcmp(line_, "\n"))
            continue;
        return line_;
    }
    return nullptr;
}

Wsk_errp Wsk_snapmark::read(std::unique_ptr<Wsk_sndata> &entry)
{
    // Cleared first and set only after a successful scan, so a null entry with a null error means
    // the end of the file.
    entry.reset();
    if (!stream_)
        return wsk_make_err(WSK_E_SNAP_READ_UNOPENED, 0, libsnt_text(SNT_READ_UNOPENED), name_.c_str());
    if (!getline())
        return nullptr;
    auto next = std::make_unique<Wsk_sndata>();
    if (Wsk_errp e = next->scan(*this))
        return e;
    entry = std::move(next);
    return nullptr;
}

Wsk_errp Wsk_snapmark::read_whole_file(std::string &bytes)
{
    // Closing first pushes buffered output into the file, so the bytes read include everything
    // written so far.
    if (Wsk_errp e = close())
        return e;
    std::ifstream in(name_, std::ios::binary);
    if (!in)
        return open_for_reading_error(SNT_OPEN_READ_SUM, name_);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return nullptr;
}

// When the last line is not a checksum line, stored becomes -1.
Wsk_errp Wsk_snapmark::sum_file(long *stored, long *sum)
{
    std::string bytes;
    if (Wsk_errp e = read_whole_file(bytes))
        return e;
    *sum = wsk_snapmark_checksum(bytes, stored);
    return nullptr;
}

Wsk_errp Wsk_snapmark::write_cs()
{
    if (is(preview))
        return nullptr;
    // Every byte written so far is summed: the checksum line comes after them.
    long sum = 0;
    std::FILE *out = stdout;
    if (to_stdout()) {
        sum = wsk_snapmark_sum(written_, written_.size());
    } else {
        std::string bytes;
        if (Wsk_errp e = read_whole_file(bytes))
            return e;
        sum = wsk_snapmark_sum(bytes, bytes.size());
        // Append mode puts the checksum line after the bytes just summed.
        out = std::fopen(name_.c_str(), "a");
        if (!out)
            return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsnt_text(SNT_OPEN_WRITE_CS), name_.c_str());
    }
    // The stream is kept so that the caller's close() flushes the line and reports a late failure.
    stream_ = out;
    char value[32];
    // Sixteen hex digits with leading zeros: a sum of 1472 is written as 00000000000005c0.
    std::snprintf(value, sizeof value, "%016lx", sum);
    const std::pair<const char *, libsnt_name> parts[] = {
        {"#CS=", SNT_WRITE_CS_MARK}, {value, SNT_WRITE_CS_VALUE}, {"\n", SNT_WRITE_CS_NEWLINE}};
    for (const auto &p : parts)
        if (std::fputs(p.first, out) == EOF)
            return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsnt_text(p.second), name_.c_str());
    return nullptr;
}

Wsk_errp wsk_snapmark_name_map(Wsk_workspace *ws, std::unique_ptr<Wsk_snapmark_names> &out)
{
    // The map is made before anything can fail, so the caller gets an empty one for a workspace
    // that does not exist and also on an error.
    out = std::make_unique<Wsk_snapmark_names>();
    if (!ws->exists())
        return nullptr;
    std::unique_ptr<Wsk_md_nametable> table;
    if (Wsk_errp e = ws->get_md_nametable(table))
        return e;
    if (Wsk_errp e = table->read_existing_table_with_dups())
        return e;
    Wsk_ntlist *records = table->records();
    for (Wsk_listelem *e = records->first(); e != records->end(); e = e->next) {
        const Wsk_nt *nt = Wsk_ntlist::item(e);
        const Wsk_smid *s = nt->smid();
        // Records without a SmID or a name are skipped; the four words of the SmID together form
        // the key.
        if (s && nt->name())
            out->emplace(std::array<std::uint32_t, 4>{s->words[0], s->words[1], s->words[2], s->words[3]}, nt->name());
    }
    return nullptr;
}
