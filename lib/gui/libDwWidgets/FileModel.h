// The file chooser's decisions, without X: glob matching, the filter, the SCCS kind of a
// file, the name field's classification and the Update split, and the button row.
#pragma once
#include <string>
#include <vector>

// fnmatch without FNM_PERIOD: a backslash quotes the next character.
bool dw_gmatch(const char *pattern, const char *name);

// Kinds of entries.
enum { DW_FILE_DIRECTORY = 1, DW_FILE_PLAIN = 2, DW_FILE_CHECKED_OUT = 4, DW_FILE_SCCS = 8, DW_FILE_BROKEN = 255 };

// The patterns of a filter text: split at each blank, and at tabs and newlines after the last.
std::vector<std::string> DwFilePatterns(const std::string &filter);
// True when NAME passes FILTER; a dot file passes a pattern beginning with "*" only when
// SHOW_HIDDEN and it is not ".".
bool DwFilePasses(const std::string &filter, const std::string &name, bool showHidden);
// The kind of file NAME from the names of its SCCS directory.
int DwFileSccsKind(const std::vector<std::string> &sccsNames, const std::string &name);

// The name field's classes: 0 a pattern, 1 a directory, 2 a name (OK), 3 an unset variable;
// without NAVIGATE_ON_RETURN only a pattern is not a name.
enum { DW_SYNTAX_PATTERN, DW_SYNTAX_DIRECTORY, DW_SYNTAX_NAME, DW_SYNTAX_UNSET_VARIABLE };
int DwFileClassify(const std::string &text, const std::string &currentDirectory, bool navigateOnReturn);
// True when TEXT uses $NAME or ${NAME} of an unset variable.
bool DwFileUnsetVariable(const std::string &text);

// The Update button's split of a text into a directory and a filter (either may be empty).
struct DwFileUpdateSplit {
    std::string directory, filter;
};
DwFileUpdateSplit DwFileSplitUpdate(const std::string &text);

// X of N buttons of WIDTH in a row of ROW_WIDTH: evenly spaced with equal gaps, or packed
// from 0 when they do not fit.
std::vector<int> DwFileButtonPositions(int rowWidth, int width, int count);
