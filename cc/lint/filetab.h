// The table of source files named in lint files: names, include structure, system headers,
// line index and source context.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "trees.h"

constexpr unsigned FL_RENUMBERED = 0x1;  // line numbers changed by #line
constexpr unsigned FL_NAME_AS_IS = 0x2;
constexpr unsigned FL_LIBRARY = 0x4;
constexpr unsigned FL_OLD_FORMAT = 0x8;

struct File_row {
    std::string name;      // as written in the lint file
    unsigned flags = 0;
    std::string realname;  // used to build paths
    std::string fullname;  // cached absolute path
    std::string directory; // where the file was compiled
    int level = 0;         // include level, 0 for a primary source file
    int includer = 0;
    int primary = 0;
    int synonym = 0;       // first row with the same path
    int next_synonym = 0;
    int hash_link = 0;
    int use_state = 0;
    int unnecessary = 0;
    Lint_coord include_coord{};
    int line_count = 0;
    int distinct = 0;
    std::vector<long> line_index;  // offset of each line's first byte
};

void fl_init();
int fl_new_file(const char *name);
int fl_rows();                  // rows in use
File_row &fl_row(int row);      // a row in use
const char *fl_get_name(int row);
const char *fl_get_short_name(int row);
const char *fl_get_fullname(int row);
int fl_get_cfile(int row);
int fl_is_hdr(int row);
bool fl_is_sys_hdr(int row);
bool fl_renumbered(int row);
int fl_get_coord(int row, Lint_coord *coord);
void fl_save_sys_hdr_dir(const char *dir);
void fl_build_line_index(int row, std::FILE *stream);
// Up to SIZE - 1 bytes of LINE from OFFSET on into TEXT (a line cut at SIZE - 2 ends with a
// newline); false when the file or the line cannot be read. NAME gets fl_get_name.
bool fl_get_context(int row, int line, int offset, std::string &text, std::size_t size,
                    const char **name);
