/*
 * Turns an s-file into an entry group of a snapmark file and, in the other direction, parses such
 * a group and brings its recorded delta back. For writing, set takes the SmIDs from the s-file's
 * delta tree and print formats them, while write repeats a group that scan has read. For
 * extraction, scan parses the group and locates the s-file through the name table, check_names
 * refuses names that lead out of the tree, and extract finds the delta by SmID and runs get on it,
 * after rebuild_sfile when exact is set. print needs the tree that set built; extract builds its
 * own.
 */
#include "wsk_sndata.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <string_view>

#include "libsnt_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_path.h"
#include "wsk_sccs_prog.h"
#include "wsk_sfile_check.h"
#include "wsk_snapmark.h"

namespace {

constexpr char ctl = '\001';

// These two texts only appear in scan's error messages; the sscanf formats there are separate, so
// a change of layout has to be made in both places.
const char leaf_format[] = "#leaf=hex hex hex hex";
const char entry_format[] = "sfilename (previously SID) date time user hex hex hex hex hex hex hex hex";

std::array<std::uint32_t, 4> key_of(const Wsk_smid &smid)
{
    return {smid.words[0], smid.words[1], smid.words[2], smid.words[3]};
}

}  // namespace

bool walktree_backward(Wsk_tree_node *node, bool (*visit)(Wsk_tree_node *, Wsk_sndata::Serials &),
                       Wsk_sndata::Serials &kept)
{
    bool visited = false;
    // Serial 0 is tested before the call, so a node with that serial is not visited, ends the
    // walk, and makes a walk that starts on it return false.
    for (; node && node->serial != 0 && visit(node, kept); node = node->parent)
        visited = true;
    return visited;
}

bool remember_serial(Wsk_tree_node *node, Wsk_sndata::Serials &kept)
{
    kept.insert(node->serial);
    return true;
}

bool Wsk_sndata::check_serial(int serial, const Serials &kept) { return serial != 0 && kept.count(serial); }

// Serials is an ordered set, so its last element is the largest.
int Wsk_sndata::max_serial(const Serials &kept) { return kept.empty() ? 0 : *kept.rbegin(); }

namespace {

// Reads one whole line (any length) into LINE; false at the end of the file.
bool read_line(std::FILE *f, std::string &line)
{
    line.clear();
    int c;
    while ((c = std::getc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !line.empty();
}

}  // namespace

std::string wsk_snapmark_safe_name(const std::string &name)
{
    std::string n = name;
    while (n.compare(0, 2, "./") == 0)
        n.erase(0, 2);
    if (n.empty() || n[0] == '/')
        return {};
    // The name is split at each slash and whole components are compared: "a/../b" is refused,
    // while "a/b..c" passes.
    std::stringstream parts(n);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..")
            return {};
    return n;
}

namespace {
// An entry's file name as "dir/x.c" whether it was written "dir/x.c" or "./dir/x.c".
std::string_view file_name(const Wsk_sndata &e)
{
    std::string_view n = e.name;
    return n.substr(0, 2) == "./" ? n.substr(2) : n;
}
}

bool snd_cmp(const Wsk_sndata &a, const Wsk_sndata &b) { return file_name(a) < file_name(b); }

bool snd_same_file(const Wsk_sndata &a, const Wsk_sndata &b) { return file_name(a) == file_name(b); }

Wsk_errp Wsk_sndata::set(const char *path)
{
    leaves.clear();
    sfile = std::make_unique<Wsk_sfile>(path);
    if (Wsk_errp e = sfile->buildtree(false, false))
        return e;
    // The stream is taken out of the Wsk_sfile before it is closed, so that the object, which
    // lives on in the entry, keeps no pointer to a closed file.
    std::FILE *f = sfile->stream;
    sfile->stream = nullptr;
    if (Wsk_errp e = fclose_N_check(f, path))
        return e;
    Wsk_delta *current = sfile->delta_tree->leaf_delta();
    smid = wsk_smid_of(*current);
    root_smid = wsk_smid_of(*static_cast<Wsk_delta *>(sfile->delta_tree->find_root(current)));
    std::vector<Wsk_delta *> list;
    if (Wsk_errp e = sfile->mklist(&list))
        return e;
    // A leaf is a delta without children. The current delta is left out because the entry line
    // records it, and the data delta because it has its own "#sdata=" lines.
    for (Wsk_delta *d : list)
        if (!d->first_child && current->different(*d) && !d->is_sdata())
            leaves.push_back(wsk_smid_of(*d));
    return nullptr;
}

std::string Wsk_sndata::print() const
{
    std::string out;
    const Wsk_delta *current = sfile->delta_tree->leaf_delta();
    if (const Wsk_delta *data = sfile->find_sdata()) {
        out += "#sdata=" + data->datetime + "\n";
        for (const std::string &c : data->comments)
            out += "#sdata=" + c;
    }
    for (const Wsk_smid &leaf : leaves)
        out += "#leaf=" + leaf.text() + "\n";
    out += name + " (previously " + current->current_sid() + ") " + current->datetime + " " + current->user +
           " " + root_smid.text() + " " + smid.text() + "\n";
    return out;
}

std::string Wsk_sndata::write() const
{
    std::string out;
    if (has_data_lines) {
        out += "#sdata=" + first_data_line;
        for (const std::string &l : data_lines)
            out += "#sdata=" + l;
    }
    return out + text;
}

Wsk_errp Wsk_sndata::scan(Wsk_snapmark &snapmark)
{
    const char *line = snapmark.line();
    // The marks describe the line that getline read last, so they are tested again after each
    // call. The 7 skips "#sdata=". The first such line is the date and the later ones are comment
    // lines, each stored with its newline so that write can put the group together again
    // unchanged.
    while (line && snapmark.is(Wsk_snapmark::on_sdata_line)) {
        if (!has_data_lines) {
            has_data_lines = true;
            first_data_line = line + 7;
        } else {
            data_lines.push_back(line + 7);
        }
        line = snapmark.getline();
    }
    text = line ? line : "";
    leaves.clear();
    while (line && snapmark.is(Wsk_snapmark::on_leaf_line)) {
        unsigned long w[4];
        if (std::sscanf(line, "#leaf=%lx %lx %lx %lx\n", &w[0], &w[1], &w[2], &w[3]) != 4)
            return wsk_make_err(WSK_E_SNAP_BAD_LINE, 0, libsnt_text(SNT_BAD_LEAF_LINE), line, leaf_format);
        leaves.emplace_back(w[0], w[1], w[2], w[3]);
        line = snapmark.getline();
        if (line)
            text += line;
    }
    char name_buf[1024], sid_buf[20];
    unsigned long w[8];
    // The count of 10 is the name, the SID and eight SmID words; the date, time and user are
    // matched by "%*s" and not counted. "%s" stops at white space, so "a.c (previously 1.3) ..."
    // gives "a.c" and "1.3)", and a name containing a blank fails here.
    if (!line || std::sscanf(line, "%1023s (previously %19s %*s %*s %*s %lx %lx %lx %lx %lx %lx %lx %lx\n", name_buf,
                             sid_buf, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]) != 10)
        return wsk_make_err(WSK_E_SNAP_BAD_LINE, 0, libsnt_text(SNT_BAD_ENTRY_LINE), line ? line : "", entry_format);
    name = name_buf;
    sid_text = sid_buf;
    root_smid = Wsk_smid(w[0], w[1], w[2], w[3]);
    smid = Wsk_smid(w[4], w[5], w[6], w[7]);

    // The file may have been moved since: the name table knows its present name.
    current_name = name;
    if (const Wsk_snapmark_names *names = snapmark.names()) {
        auto it = names->find(key_of(root_smid));
        if (it != names->end())
            current_name = it->second;
    }
    // Names come from a file anyone may have written: only one inside the workspace is used.
    const std::string in_name = wsk_snapmark_safe_name(current_name);
    // An unusable name leaves sfile null and is no error yet: the entry still parses, and
    // check_names turns the null into error 5009. Code that uses sfile after scan has to call
    // check_names first.
    sfile.reset();
    if (!in_name.empty()) {
        char path[WSK_PATH_MAX];
        Wsk_workspace *ws = snapmark.ws();
        wsk_make_sccs_name(in_name.c_str(), path, 's', 1, "SCCS", ws ? ws->get_absname() : nullptr);
        sfile = std::make_unique<Wsk_sfile>(path);
    }
    return nullptr;
}

Wsk_errp Wsk_sndata::check_names(const Wsk_snapmark &snapmark) const
{
    if (!wsk_snapmark_safe_name(name).empty() && sfile)
        return nullptr;
    // The message names the recorded name when that is the bad one, otherwise the present name
    // from the name table.
    const std::string &bad = wsk_snapmark_safe_name(name).empty() ? name : current_name;
    return wsk_make_err(WSK_E_SNAP_UNSAFE_NAME, 0, libsnt_text(SNT_UNSAFE_NAME), bad.c_str(), snapmark.name().c_str());
}

bool Wsk_sndata::match_root_smid(const Wsk_smid &smid, const Wsk_delta_tree &tree)
{
    const Wsk_delta *root = tree.root_delta();
    if (!root)
        return false;
    if (!root->is_fake())
        return wsk_smid_of(*root) == smid;
    // A placeholder root is not compared itself; its children are the real roots, and a match with
    // one of them is enough.
    for (const Wsk_tree_node *c = root->first_child; c; c = c->next_sibling)
        if (wsk_smid_of(*static_cast<const Wsk_delta *>(c)) == smid)
            return true;
    return false;
}

Wsk_errp Wsk_sndata::extract(Wsk_snapmark &snapmark)
{
    // The file is written under its recorded name, which must stay inside the destination.
    const std::string out_name = wsk_snapmark_safe_name(name);
    if (Wsk_errp e = check_names(snapmark))
        return e;
    Wsk_workspace *ws = snapmark.ws();
    const char *root = ws ? ws->get_absname() : nullptr;
    if (Wsk_errp e = sfile->buildtree(false, false))
        return e;

    Wsk_delta *data = sfile->find_sdata();
    if (has_data_lines && data) {
        // Only the delta in memory changes here; rebuild_sfile later writes it out through the
        // delta table. The resize drops comment lines of the s-file past the recorded ones: with 3
        // in the s-file and 2 recorded, i ends at 2 and the third goes.
        data->datetime = first_data_line.substr(0, first_data_line.find('\n'));
        parse_date_to_tm(data->datetime.c_str(), &data->time);
        std::size_t i = 0;
        for (; i < data->comments.size() && i < data_lines.size(); ++i)
            data->comments[i] = data_lines[i];
        data->comments.resize(i);
    }
    // The path came from a name, and another file may have that name by now; comparing the root
    // SmID makes sure that this is the recorded file's tree before a delta is looked up in it.
    if (!match_root_smid(root_smid, *sfile->delta_tree))
        return wsk_make_err(WSK_E_SNAP_RENAMED, 0, libsnt_text(SNT_RENAMED), sfile->path.c_str());
    Wsk_delta *recorded = sfile->delta_tree->find_delta(smid);
    if (!recorded || recorded->removed)
        return wsk_make_err(WSK_E_SNAP_NO_SUCH_DELTA, 0, libsnt_text(SNT_NO_SUCH_DELTA), snapmark.name().c_str(),
                            name.c_str(), root ? root : "");
    if (snapmark.is(Wsk_snapmark::exact))
        if (Wsk_errp e = rebuild_sfile(snapmark, recorded))
            return e;
    char get[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_find_sccs_program("get", get))
        return e;
    // The SID is read from the delta found by SmID, not from sid_text, so get is given the number
    // the delta has in this s-file now.
    const std::string sid = recorded->current_sid();
    if (!snapmark.is(Wsk_snapmark::quiet))
        std::printf("%s: %s %s\n", libsnt_text(SNT_EXTRACT_LABEL), name.c_str(), sid.c_str());
    ++snapmark.count;
    if (snapmark.is(Wsk_snapmark::preview))
        return nullptr;
    if (Wsk_errp e = wsk_create_file_dirs(out_name.c_str()))
        return e;
    // r and g are named variables because argv points into their buffers, which must last until
    // the command has run.
    std::string r = "-r" + sid, g = "-G" + out_name;
    char *argv[] = {const_cast<char *>("get"), const_cast<char *>("-s"), r.data(), g.data(),
                    const_cast<char *>(sfile->path.c_str()), nullptr};
    return wsk_execute_cmd(get, argv);
}

Wsk_errp Wsk_sndata::rebuild_sfile(Wsk_snapmark &snapmark, Wsk_delta *recorded)
{
    Wsk_delta_tree &tree = *sfile->delta_tree;
    // The data delta's date goes into the rebuilt s-file as the snapmark has it.
    if (Wsk_delta *data = has_data_lines ? sfile->find_sdata() : nullptr) {
        const std::string_view date = data->datetime;
        // The shape is tested first because substr(9) throws on a text shorter than nine
        // characters. The first eight characters are the date, and the time begins after one
        // separator.
        if (!wsk_is_date_time(data->datetime) || !wsk_valid_date_time(date.substr(0, 8), date.substr(9)))
            return wsk_make_err(WSK_E_SNAP_BAD_DATA_DATE, 0, libsnt_text(SNT_BAD_DATA_DATE), name.c_str(),
                                snapmark.name().c_str(), data->datetime.c_str());
    }
    Wsk_sndata::Serials kept;
    // The data delta is kept by adding its serial directly: set leaves it out of the leaves, so no
    // walk from a leaf starts at it.
    if (has_data_lines)
        kept.insert(2);
    // The kept set is the union of the paths to the root from the recorded delta and from each
    // recorded leaf. With 1-3-4 as the recorded line, 5 a leaf on 1, and 6 added later on 4, it
    // becomes {1, 3, 4, 5} and 6 is dropped.
    walktree_backward(recorded, remember_serial, kept);
    for (const Wsk_smid &leaf : leaves) {
        Wsk_delta *d = tree.find_delta(leaf);
        if (!d || d->removed) {
            const char *root = snapmark.ws() ? snapmark.ws()->get_absname() : nullptr;
            return wsk_make_err(WSK_E_SNAP_NO_SUCH_DELTA, 0, libsnt_text(SNT_NO_SUCH_LEAF_DELTA),
                                snapmark.name().c_str(), name.c_str(), root ? root : "");
        }
        walktree_backward(d, remember_serial, kept);
    }

    char dest[WSK_PATH_MAX];
    wsk_make_sccs_name(wsk_snapmark_safe_name(name).c_str(), dest, 's', 0, "SCCS", nullptr);
    if (Wsk_errp e = wsk_create_file_dirs(dest))
        return e;
    std::vector<Wsk_delta *> list;
    if (Wsk_errp e = sfile->mklist(&list))
        return e;
    if (Wsk_errp e = sfile->make_tmp_sfile(dest))
        return e;
    const std::string tmp = sfile->tmp_path;
    // Declared before the output stream and so destroyed after it: on an early return the file is
    // closed first and then handled by the guard.
    Wsk_unlink_guard guard{tmp};
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> out(std::fopen(tmp.c_str(), "w"), std::fclose);
    if (!out)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsnt_text(SNT_OPEN_WRITE_REBUILD), tmp.c_str());

    // Delta table of the retained deltas; the newest gives the file's time.
    std::time_t mtime = 0;
    // The zeros hold the place of the checksum, which can be computed only once the rest of the
    // file is written; chksum runs after the close.
    Wsk_errp err = fprintf_N_check(out.get(), tmp.c_str(), "%ch00000\n", ctl);
    for (Wsk_delta *d : list) {
        // After a failed write the loop runs on without writing, and the error is returned below.
        if (err || !check_serial(d->serial, kept))
            continue;
        err = d->write(out.get(), tmp.c_str());
        if (d->serial == max_serial(kept)) {
            std::tm t{};
            parse_date_to_tm(d->datetime.c_str(), &t);
            // A value of -1 lets mktime work out whether daylight saving time applied on that
            // date; the zero from the initialisation would state that it did not.
            t.tm_isdst = -1;
            mtime = std::mktime(&t);
        }
    }
    // This line is written here and not copied, so table_end_offset must lie behind the source's
    // own "u" line, or the result would hold two.
    if (!err)
        err = fprintf_N_check(out.get(), tmp.c_str(), "%cu\n", ctl);
    if (err)
        return err;

    // The user list and descriptive text as they are, then the body.
    std::FILE *in = sfile->stream;
    if (std::fseek(in, sfile->table_end_offset, SEEK_SET) != 0)
        return wsk_make_err(WSK_E_SEEK_TABLE_END, errno, libsnt_text(SNT_SEEK_TABLE_END), sfile->path.c_str());
    sfile->line_count = sfile->table_end_line;
    std::string line;
    std::string body;
    while (read_line(in, line)) {
        body += line;
        // The "T" line ends the descriptive text and is copied too. On a line of the control
        // character alone, line[1] is the string's terminating null, so the test stays within
        // bounds.
        if (line[0] == ctl && line[1] == 'T')
            break;
    }
    // A text line stays when the innermost insertion around it is retained; control lines
    // stay for retained deltas only.
    std::vector<std::pair<int, char>> blocks;
    while (read_line(in, line)) {
        if (line[0] != ctl) {
            // Deletions are passed over in the search, so text removed by a dropped delta comes
            // back. With only 1 kept, "I 1, a, D 4, b, E 4, I 4, c, E 4, E 1" becomes "I 1, a, b,
            // E 1": b belongs to insertion 1, c to insertion 4. Text outside any insertion stays.
            int inserter = -1;
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
                if (it->second == 'I') {
                    inserter = it->first;
                    break;
                }
            if (inserter < 0 || check_serial(inserter, kept))
                body += line;
            continue;
        }
        char cmd = line[1];
        if (cmd != 'I' && cmd != 'D' && cmd != 'E')
            continue;
        // Offset 3 skips the control character, the command letter and the blank.
        int n = std::atoi(line.c_str() + 3);
        if (check_serial(n, kept)) {
            char control[32];
            std::snprintf(control, sizeof control, "%c%c %d\n", ctl, cmd, n);
            body += control;
        }
        if (cmd != 'E') {
            // Blocks of dropped deltas are recorded as well; without them their text would seem to
            // belong to the enclosing insertion and be kept.
            blocks.emplace_back(n, cmd);
            continue;
        }
        // Blocks may overlap without nesting, as in "D 5, I 6, E 5, E 6", so an "E" closes the
        // innermost open block with its serial, not simply the last one opened. An "E" that closes
        // nothing is an error.
        auto open = blocks.rend();
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            if (it->first == n) {
                open = it;
                break;
            }
        if (open == blocks.rend())
            return wsk_make_err(WSK_E_NOT_AN_SFILE, 0, libsnt_text(SNT_BODY), sfile->path.c_str());
        // The base of a reverse iterator points one element further on, so the iterator is
        // advanced first to erase the very element that open refers to.
        blocks.erase(std::next(open).base());
    }
    if (Wsk_errp e = fputs_N_check(body.c_str(), out.get(), tmp.c_str()))
        return e;
    // release keeps the unique_ptr from closing the stream a second time. The result is checked
    // because buffered output may fail only at the close.
    if (Wsk_errp e = fclose_N_check(out.release(), tmp.c_str()))
        return e;
    sfile->stream = nullptr;
    if (Wsk_errp e = fclose_N_check(in, sfile->path.c_str()))
        return e;
    // Only a whole s-file is put in place.
    if (Wsk_errp e = chksum(tmp.c_str()))
        return e;
    if (Wsk_errp e = wsk_sfile_check_whole(tmp.c_str()))
        return e;
    if (Wsk_errp e = sfile->rename_tmp_sfile(dest))
        return e;
    // Set only after the rename has succeeded; until then each error return leaves the temporary
    // file to the guard.
    guard.keep = true;
    struct utimbuf times {mtime, mtime};
    // The time is set last, on the file in its final place, so that none of the writing above can
    // change it again.
    if (::utime(dest, &times) != 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libsnt_text(SNT_SET_TIME), dest);
    return nullptr;
}
