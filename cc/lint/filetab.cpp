/*
 * Keeps the table of source files and answers questions about them: display names, the including
 * primary file, whether a header counts as a system header, and the text of a line. fl_init leaves
 * one empty row standing for the command line, and fl_new_file gives that row to the first named
 * file. Rows refer to each other by index, and a row that is its own includer ends the chain. Full
 * names and line offsets are worked out on first need and cached in the row. The lookups accept a
 * row out of range, but fl_row and fl_build_line_index throw on one.
 */
#include "filetab.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
std::vector<File_row> rows;
std::vector<std::string> sys_hdr_dirs;

const char *const bad_name = "<badfilename?>";
const char *const command_line = "command line:";

bool in_range(int row) { return row >= 0 && row < static_cast<int>(rows.size()); }

bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

struct File_closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
}

void fl_init()
{
    rows.assign(1, File_row{});
    rows.reserve(10);
    sys_hdr_dirs.clear();
}

int fl_new_file(const char *name)
{
    if (rows.empty())
        rows.emplace_back();
    int row = static_cast<int>(rows.size());
    if (rows.size() == 1 && rows[0].name.empty())
        row = 0;
    else
        rows.emplace_back();
    rows[row] = File_row{};
    rows[row].name = rows[row].realname = name;
    rows[row].synonym = rows[row].primary = rows[row].includer = row;
    return row;
}

int fl_rows() { return static_cast<int>(rows.size()); }

File_row &fl_row(int row) { return rows.at(row); }

// The pointer leads into the table, here and in the two functions below, so use it before a row is
// added or changed.
const char *fl_get_name(int row)
{
    if (!in_range(row))
        return bad_name;
    const File_row &r = rows[row];
    if (r.name.empty())
        return command_line;
    // A name that differs from realname, or is flagged, is shown as it stands; otherwise the
    // resolved path is shown.
    if ((r.flags & FL_NAME_AS_IS) || r.name != r.realname)
        return r.name.c_str();
    return fl_get_fullname(row);
}

const char *fl_get_short_name(int row)
{
    if (!in_range(row))
        return bad_name;
    const File_row &r = rows[row];
    if (!r.name.empty())
        return r.name.c_str();
    return r.realname.empty() ? command_line : r.realname.c_str();
}

const char *fl_get_fullname(int row)
{
    if (!in_range(row))
        return bad_name;
    File_row &r = rows[row];
    if (!r.fullname.empty())
        return r.fullname.c_str();
    if (r.name.empty())
        return command_line;
    std::string path = r.realname;
    // The result is cached, so directory must be set before the first call: "a.c" compiled in
    // "/src" becomes "/src/a.c".
    if (path[0] != '/' && !r.directory.empty())
        path = r.directory + "/" + path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), std::free);
    // When realpath fails, for instance because the file is gone, the joined path is kept instead.
    r.fullname = resolved ? resolved.get() : path;
    return r.fullname.c_str();
}

int fl_get_cfile(int row)
{
    if (!in_range(row))
        return row;
    // Both climbs take at most as many steps as there are rows, so a cycle of includers in the
    // input cannot loop forever.
    for (int steps = 0; rows[row].level != 0 && steps < fl_rows(); ++steps) {
        int up = rows[row].includer;
        if (!in_range(up) || up == row)
            break;
        row = up;
    }
    for (int steps = 0; steps < fl_rows(); ++steps) {
        int up = rows[row].includer;
        if (!in_range(up) || up == row)
            break;
        row = up;
    }
    return row;
}

int fl_is_hdr(int row) { return in_range(row) ? rows[row].level : 0; }

bool fl_is_sys_hdr(int row)
{
    if (!in_range(row) || rows[row].level == 0)
        return false;
    const std::string &real = rows[row].realname;
    bool sys = true;
    // Entries apply in order and the last one that matches decides: after "%all" and then
    // "no%/usr/include", /usr/include/stdio.h is first false and then true again.
    for (const std::string &entry : sys_hdr_dirs) {
        if (entry == "%all")
            sys = false;
        else if (entry == "%none")
            sys = true;
        else if (entry == "%user")
            sys = !starts_with(real, "/usr/include");
        else if (starts_with(entry, "no%"))
            sys = starts_with(real, entry.substr(3)) ? true : sys;
        else
            sys = starts_with(real, entry) ? false : sys;
    }
    return sys;
}

bool fl_renumbered(int row) { return in_range(row) && (rows[row].flags & FL_RENUMBERED); }

int fl_get_coord(int row, Lint_coord *coord)
{
    // A primary file was not included from anywhere: the result is 1 and COORD is left untouched.
    if (!in_range(row) || rows[row].level <= 0)
        return 1;
    *coord = rows[row].include_coord;
    return 0;
}

void fl_save_sys_hdr_dir(const char *dir)
{
    if (*dir)
        sys_hdr_dirs.emplace_back(dir);
}

void fl_build_line_index(int row, std::FILE *stream)
{
    std::vector<long> &index = rows.at(row).line_index;
    index.clear();
    index.reserve(500);
    // Entry n - 1 is the offset of line n: "ab\ncd\n" gives 0, 3 and 6, the last being the end of
    // the file.
    index.push_back(0);
    std::rewind(stream);
    char chunk[514];
    long offset = 0;
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        for (std::size_t i = 0; i < got; ++i)
            if (chunk[i] == '\n')
                index.push_back(offset + static_cast<long>(i) + 1);
        offset += static_cast<long>(got);
    }
}

bool fl_get_context(int row, int line, int offset, std::string &text, std::size_t size,
                    const char **name)
{
    *name = fl_get_name(row);
    text.clear();
    if (!in_range(row) || line <= 0 || size < 2)
        return false;
    std::unique_ptr<std::FILE, File_closer> stream(std::fopen(*name, "r"));
    if (!stream)
        return false;
    File_row &r = rows[row];
    // The index is built when the line lies beyond it, which includes the first use, when it is
    // empty.
    if (static_cast<std::size_t>(line) > r.line_index.size())
        fl_build_line_index(row, stream.get());
    if (static_cast<std::size_t>(line) > r.line_index.size()) {
        text = "\n";
        return false;
    }
    long start = r.line_index[line - 1];
    if (line > 1 && start == 0)
        return false;
    if (std::fseek(stream.get(), start + offset, SEEK_SET) != 0)
        return false;
    int c;
    // Leaves room for the newline added below: with SIZE 10 at most 8 bytes are read, and the text
    // has at most 9.
    while (text.size() < size - 2 && (c = std::fgetc(stream.get())) != EOF) {
        text += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return true;
}
