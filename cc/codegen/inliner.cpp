// Reading inline-template files: ".inline name, count" ... ".end".
#include "inliner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

#include "options.h"
#include "ysupport.h"

namespace {
// Collects inline templates from the queued files and finds them again by name. yInlinerAddFile
// queues a file, yInlinerReadFiles parses the queue in order, and read_file puts each body in the
// string pool and its offset in the shared map, which yLookupTemplate searches. Lookups therefore
// find nothing until the files have been read, and malformed input ends in yFatal.
struct Template {
    long body = -1;  // pool offset
    long arguments = 0;
};
std::map<std::string, Template> templates;

// Compares a prefix only, so whatever follows the word is left to the caller.
bool directive(const std::string &line, std::size_t at, const char *word)
{
    std::string w(word);
    return line.compare(at, w.size(), w) == 0;
}

// A dot may only begin a name, and a digit may only come later. The cast keeps negative char
// values out of isalpha, where they are undefined.
bool name_start(char c) { return c == '.' || c == '_' || c == '$' || std::isalpha(static_cast<unsigned char>(c)); }
bool name_char(char c) { return c == '_' || c == '$' || std::isalnum(static_cast<unsigned char>(c)); }

// The name and argument count after ".inline"; returns the name.
std::string template_head(const std::string &line, std::size_t at, long *count)
{
    while (at < line.size() && std::isblank(static_cast<unsigned char>(line[at])))
        ++at;
    if (at >= line.size() || !name_start(line[at]))
        yFatal("identifier expected\n");
    std::size_t start = at++;
    while (at < line.size() && name_char(line[at]))
        ++at;
    std::string name = line.substr(start, at - start);
    while (at < line.size() && std::isblank(static_cast<unsigned char>(line[at])))
        ++at;
    if (at >= line.size() || line[at] != ',')
        yFatal("',' expected\n");
    ++at;
    while (at < line.size() && std::isblank(static_cast<unsigned char>(line[at])))
        ++at;
    char *end = nullptr;
    // Base 0 lets the count be decimal, octal or hex: 010 is 8 and 0x10 is 16.
    const char *digits = line.c_str() + at;
    *count = std::strtol(digits, &end, 0);
    if (end == digits)
        yFatal("argument count expected\n");
    return name;
}

void read_file(const std::string &file)
{
    FILE *in = std::fopen(file.c_str(), "r");
    if (!in)
        yFatal("cannot open inline file '%s'\n", file.c_str());
    struct stat st {};
    if (fstat(fileno(in), &st) != 0) {
        std::fclose(in);
        yFatal("cannot stat inline file '%s'\n", file.c_str());
    }
    bool open = false, duplicate = false;
    std::string name, body, line;
    long count = 0;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::getc(in)) != EOF && c != '\n')
            line += static_cast<char>(c);
        // A last line without a newline is still handled; only an empty one at end of file stops
        // the loop.
        if (c == EOF && line.empty())
            break;
        std::size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && directive(line, at, ".inline")) {
            if (open)
                yFatal("inline routines cannot be nested\n");
            // 7 is the length of ".inline".
            name = template_head(line, at + 7, &count);
            // The first definition of a name wins, across files too. A later one is still parsed
            // up to its .end and then dropped.
            duplicate = templates.count(name) != 0;
            body.clear();
            open = true;
        } else if (at != std::string::npos && directive(line, at, ".end")) {
            if (!open)
                yFatal(".end without matching .inline\n");
            if (!duplicate)
                templates[name] = {static_cast<long>(yInstallStr(body.c_str())), count};
            open = false;
        } else if (open) {
            body += line;
            body += '\n';
        }
    }
    std::fclose(in);
    if (open)
        yFatal(".inline without matching .end\n");
}
}

void yInlinerAddFile(const std::string &file) { yInlineFiles.push_back(file); }

void yInlinerReadFiles()
{
    for (const auto &f : yInlineFiles)
        read_file(f);
}

// Returns the body's pool offset, or -1 when no template has that name.
long yLookupTemplate(const char *name)
{
    auto it = templates.find(name);
    return it == templates.end() ? -1 : it->second.body;
}

// Empties the queue as well as the map, so a later read starts with no files.
void yInlinerCleanup()
{
    templates.clear();
    yInlineFiles.clear();
}
