/*
 * Decides on plain strings what the file chooser should show or do, and keeps no state between
 * calls. A filter text is cut into patterns, and a name passes once one of them matches through
 * fnmatch. Text from the name field is tested in turn for a pattern, a directory and an unset
 * variable, and otherwise counts as a name; this asks the file system and the environment as well
 * as the string.
 */
#include "FileModel.h"

#include <cctype>
#include <cstdlib>
#include <fnmatch.h>
#include <sys/stat.h>

#include "DwPath.h"

bool dw_gmatch(const char *pattern, const char *name) { return ::fnmatch(pattern, name, 0) == 0; }

std::vector<std::string> DwFilePatterns(const std::string &filter)
{
    const auto b = filter.find_first_not_of(" \t\n");
    const std::string f = b == std::string::npos ? "" : filter.substr(b, filter.find_last_not_of(" \t\n") - b + 1);
    std::vector<std::string> patterns;
    std::string::size_type start = 0;
    // While a blank lies ahead, a tab stays inside its pattern: a, tab, b, blank, c gives two
    // patterns, but a, blank, b, tab, c gives three.
    while (start < f.size()) {
        // The next blank ends a pattern; a tab or newline only when no blank is left.
        auto end = f.find(' ', start);
        if (end == std::string::npos)
            end = f.find_first_of("\t\n", start);
        std::string p = f.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!p.empty())
            patterns.push_back(p);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return patterns;
}

bool DwFilePasses(const std::string &filter, const std::string &name, bool showHidden)
{
    for (const std::string &p : DwFilePatterns(filter)) {
        // fnmatch without FNM_PERIOD lets a leading star match a dot, so hidden names are held
        // back here; a pattern such as ".*" is not affected.
        if (name[0] == '.' && p[0] == '*' && (!showHidden || name == "."))
            continue;
        if (dw_gmatch(p.c_str(), name.c_str()))
            return true;
    }
    return false;
}

int DwFileSccsKind(const std::vector<std::string> &sccsNames, const std::string &name)
{
    bool p = false, s = false;
    for (const std::string &n : sccsNames) {
        p = p || n == "p." + name;
        s = s || n == "s." + name;
    }
    if (p && s)
        return DW_FILE_CHECKED_OUT;
    if (s)
        return DW_FILE_SCCS;
    return p ? DW_FILE_BROKEN : DW_FILE_PLAIN;
}

bool DwFileUnsetVariable(const std::string &text)
{
    for (std::string::size_type i = text.find('$'); i != std::string::npos; i = text.find('$', i + 1)) {
        if (i > 0 && text[i - 1] == '\\')
            continue;
        std::string::size_type start = i + 1, end;
        if (start < text.size() && text[start] == '{') {
            end = text.find('}', ++start);
        } else {
            end = start;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
        }
        // A lone "$", "${}" and an unclosed "${" name no variable and are passed over.
        if (end == std::string::npos || end == start)
            continue;
        if (!std::getenv(text.substr(start, end - start).c_str()))
            return true;
    }
    return false;
}

int DwFileClassify(const std::string &text, const std::string &currentDirectory, bool navigateOnReturn)
{
    if (text.empty())
        return DW_SYNTAX_NAME;
    const auto star = text.find('*');
    if (star != std::string::npos && text.find('/', star) == std::string::npos)
        return DW_SYNTAX_PATTERN;
    if (!navigateOnReturn)
        return DW_SYNTAX_NAME;
    const std::string path = text[0] == '/' || text[0] == '~' || text[0] == '$' ? text : currentDirectory + "/" + text;
    char expanded[DW_PATH_MAX];
    struct stat st;
    if (text == ".." || (DwExpandPath(path.c_str(), expanded, sizeof expanded) == 0 &&
                         ::stat(expanded, &st) == 0 && S_ISDIR(st.st_mode)))
        return DW_SYNTAX_DIRECTORY;
    if (DwFileUnsetVariable(text))
        return DW_SYNTAX_UNSET_VARIABLE;
    return DW_SYNTAX_NAME;
}

DwFileUpdateSplit DwFileSplitUpdate(const std::string &text)
{
    DwFileUpdateSplit r;
    const auto slash = text.rfind('/');
    const bool star = text.find('*') != std::string::npos;
    if (slash != std::string::npos && star) {
        const auto blank = text.find(' ', slash);
        const auto cut = blank != std::string::npos ? blank : slash;
        r.directory = text.substr(0, cut);
        r.filter = text.substr(cut + 1);
    } else if (star) {
        r.filter = text;
    } else {
        r.directory = text;
    }
    return r;
}

std::vector<int> DwFileButtonPositions(int rowWidth, int width, int count)
{
    std::vector<int> xs;
    // Four buttons of 80 in a row of 400 leave 80 pixels for five gaps of 16, so x is 16, 112, 208
    // and 304. A gap of 0 or less packs them.
    const int gap = count > 0 ? (rowWidth - count * width) / (count + 1) : 0;
    for (int i = 0; i < count; ++i)
        xs.push_back(gap > 0 ? gap + i * (width + gap) : i * width);
    return xs;
}
