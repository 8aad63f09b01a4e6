/*
 * Trims, expands, canonicalises and splits path texts, and centres dialogs. The exported functions
 * check for null and excessive length, then leave the work to string helpers that signal a refusal
 * with an empty optional; results go to the caller's buffer or to a new heap string. AbsolutePath
 * canonicalises first and expands second, and the splitting into directory and last component
 * starts from its answer. Canonicalisation asks the file system only where ".." follows a named
 * component, and it shares a small process-wide cache of those answers that lasts until
 * DwCanonicalizeReset.
 */
#include "DwPath.h"

#include <Xm/DialogS.h>
#include <Xm/XmP.h>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t cache_size = 5;
// Bounds the rewriting in canonical, so links that lead back to themselves end in a refusal
// instead of an endless loop.
constexpr int max_restarts = 64;

// Length of the character at P (1 for a byte that starts none).
int char_length(const char *p)
{
    if (MB_CUR_MAX == 1)
        return 1;
    // mblen gives -1 for an invalid sequence and 0 at the terminating zero; answering 1 for both
    // keeps the scanning loops moving.
    int n = std::mblen(p, MB_CUR_MAX);
    return n > 0 ? n : 1;
}

bool is_space(const char *p) { return std::isspace(static_cast<unsigned char>(*p)) != 0; }

std::string trimmed(const char *text)
{
    const char *p = text;
    while (*p && is_space(p))
        p += char_length(p);
    const char *end = p;
    // Start of the latest run of white space, forgotten when a non-blank follows. For " a b  " the
    // run after "a" is dropped at "b", the final run is kept, and the cut there leaves "a b".
    const char *blank_run = nullptr;
    for (const char *q = p; *q; q += char_length(q)) {
        if (is_space(q)) {
            if (!blank_run)
                blank_run = q;
        } else {
            blank_run = nullptr;
        }
        end = q + char_length(q);
    }
    return std::string(p, blank_run ? blank_run : end);
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string home_directory()
{
    if (const char *home = std::getenv("HOME"))
        return home;
    if (const struct passwd *pw = ::getpwuid(::getuid()))
        return pw->pw_dir;
    return "~";
}

// The expansion of TEXT, or nothing when it reaches LIMIT bytes.
std::optional<std::string> expand(const char *text, std::size_t limit)
{
    // The input is held to DW_PATH_MAX whatever LIMIT is, so a large output buffer does not admit
    // a longer text.
    if (std::strlen(text) >= static_cast<std::size_t>(DW_PATH_MAX))
        return std::nullopt;
    const std::string in = trimmed(text);
    std::string out;
    std::size_t i = 0;
    if (!in.empty() && in[0] == '~') {
        std::size_t slash = in.find('/');
        // For "~adm/x" the slash is at 4, the user is "adm" and copying resumes at 4 with "/x". An
        // unknown user leaves i at 0, so the text is copied with its tilde.
        std::string user = in.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        if (user.empty()) {
            out = home_directory();
            i = 1;
        } else if (const struct passwd *pw = ::getpwnam(user.c_str())) {
            out = pw->pw_dir;
            i = 1 + user.size();
        }
    }
    while (i < in.size()) {
        const char c = in[i];
        int len = char_length(in.c_str() + i);
        // Multibyte characters are copied whole before the tests below, so none of their bytes can
        // be taken for a quote, backslash or dollar.
        if (len > 1) {
            out.append(in, i, static_cast<std::size_t>(len));
            i += static_cast<std::size_t>(len);
        } else if ((c == '\'' || c == '"') && in.find(c, i + 1) != std::string::npos) {
            // A closed quoted part keeps its quotes, and a $ inside it is not expanded. A quote
            // without a partner is copied as an ordinary character.
            std::size_t close = in.find(c, i + 1);
            out.append(in, i, close + 1 - i);
            i = close + 1;
        } else if (c == '\\' && i + 1 < in.size() && in[i + 1] == '$') {
            // The rest of the component is copied untouched, further variables included: "\$A$B/c"
            // keeps "\$A$B".
            std::size_t slash = in.find('/', i);
            std::size_t end = slash == std::string::npos ? in.size() : slash;
            out.append(in, i, end - i);
            i = end;
        } else if (c == '$') {
            std::size_t j = i + 1;
            bool braced = j < in.size() && in[j] == '{';
            if (braced)
                ++j;
            std::size_t start = j;
            while (j < in.size() && is_name_char(in[j]))
                ++j;
            std::string name = in.substr(start, j - start);
            // A $ that introduces no name stands for itself; of "${" only the $ is consumed here
            // and the brace is copied on the next pass.
            if (name.empty()) {
                out += '$';
                ++i;
                continue;
            }
            if (braced && j < in.size())
                ++j;  // the closing brace, or the character that ended the name
            // With A set to /x, "$A/b" becomes "/x//b"; canonicalisation joins the slashes later.
            // An unset ${A} comes out as "$A", without its braces.
            if (const char *value = std::getenv(name.c_str()))
                out += std::string(value) + "/";
            else
                out += "$" + name;
            i = j;
        } else {
            out += c;
            ++i;
        }
        if (out.size() >= limit)
            return std::nullopt;
    }
    // Catches growth the loop did not test, from the home directory or a lone $. A size equal to
    // LIMIT is refused because the terminating zero needs a byte.
    if (out.size() >= limit)
        return std::nullopt;
    return out;
}

struct Cache_entry {
    std::string path;
    // Tells of the path itself, because lstat does not follow links: a link to nowhere exists too.
    bool exists;
    std::optional<std::string> link_target;
};

std::list<Cache_entry> &cache()
{
    static std::list<Cache_entry> entries;
    return entries;
}

// The reference stays good until the entry is pushed out or the cache is reset, so use it before
// looking up more paths. A hit does not move its entry, so the one inserted first is dropped
// first.
const Cache_entry &lookup(const std::string &path)
{
    auto &entries = cache();
    for (const Cache_entry &e : entries)
        if (e.path == path)
            return e;
    Cache_entry e{path, false, std::nullopt};
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        e.exists = true;
        if (S_ISLNK(st.st_mode)) {
            char target[DW_PATH_MAX];
            // readlink writes no terminating zero; the string is built from the returned length.
            ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
            if (n >= 0)
                e.link_target = std::string(target, static_cast<std::size_t>(n));
        }
    }
    entries.push_front(e);
    if (entries.size() > cache_size)
        entries.pop_back();
    return entries.front();
}

std::string join(bool absolute, const std::list<std::string> &parts)
{
    std::string s = absolute ? "/" : "";
    for (const std::string &p : parts) {
        if (!s.empty() && s.back() != '/')
            s += '/';
        s += p;
    }
    return s;
}

// The canonical form of TEXT, or nothing when TEXT is to come back unchanged.
std::optional<std::string> canonical(const std::string &text)
{
    std::string src = text;
    for (int restart = 0; restart < max_restarts; ++restart) {
        const bool absolute = !src.empty() && src[0] == '/';
        std::list<std::string> parts;
        std::optional<std::string> rewritten;
        std::size_t pos = 0;
        while (pos <= src.size() && !rewritten) {
            std::size_t slash = src.find('/', pos);
            std::size_t end = slash == std::string::npos ? src.size() : slash;
            std::string comp = src.substr(pos, end - pos);
            pos = end + 1;
            if (comp.empty() || comp == ".")
                continue;
            if (comp != "..") {
                parts.push_back(comp);
                continue;
            }
            // Nothing is left to step back over: a relative path keeps the "..", while at the root
            // it is dropped, so "/../a" is "/a".
            if (parts.empty() || parts.back() == "..") {
                if (!absolute)
                    parts.push_back(comp);
                continue;
            }
            const std::string so_far = join(absolute, parts);
            const Cache_entry &e = lookup(so_far);
            if (!e.exists)
                return std::nullopt;
            if (e.link_target) {
                std::string base;
                if ((*e.link_target)[0] != '/') {
                    // A relative target counts from the directory holding the link, so the link's
                    // own name gives way to it. An absolute target replaces the whole prefix.
                    parts.pop_back();
                    base = join(absolute, parts);
                    if (!base.empty() && base.back() != '/')
                        base += '/';
                }
                // With /a/l linking to x/y, "/a/l/../b" is rewritten as "/a/x/y/../b" and scanned
                // again from the start, because the target may hold links and ".." of its own.
                // REST begins with its slash.
                std::string rest = pos <= src.size() ? src.substr(pos - 1) : std::string();
                rewritten = base + *e.link_target + "/.." + rest;
            } else {
                parts.pop_back();
            }
        }
        if (!rewritten) {
            std::string result = join(absolute, parts);
            // A relative path that cancels out, such as "a/..", is the current directory.
            return result.empty() ? std::string(".") : result;
        }
        src = *rewritten;
        if (src.size() >= static_cast<std::size_t>(DW_PATH_MAX))
            return std::nullopt;
    }
    return std::nullopt;
}

char *xt_copy(const std::string &s) { return XtNewString(s.c_str()); }

bool is_directory(const char *path)
{
    struct stat st;
    // stat follows links, so a link to a directory counts as one.
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}

std::string StripShellQuotes(const char *text)
{
    std::string s = text;
    std::size_t i = 0;
    while ((i = s.find_first_of("\\'\"", i)) != std::string::npos) {
        if (s[i] == '\\') {
            s.erase(i, 1);
            continue;
        }
        std::size_t close = s.find(s[i], i + 1);
        s.erase(i, 1);
        // The closing quote moved one place left with the first erase: in "'ab'c" it goes from 3
        // to 2, leaving "abc".
        if (close != std::string::npos)
            s.erase(close - 1, 1);
        break;
    }
    return s;
}

char *NewStrNoWhite(const char *text)
{
    if (!text)
        return nullptr;
    return ::strdup(trimmed(text).c_str());
}

int DwExpandPath(const char *text, char *out, int size)
{
    if (!text || !out || size <= 0)
        return -1;
    auto result = expand(text, static_cast<std::size_t>(size));
    if (!result) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, result->c_str(), result->size() + 1);
    return 0;
}

int DwExpandPathLength(const char *text)
{
    if (!text)
        return -1;
    auto result = expand(text, static_cast<std::size_t>(DW_PATH_MAX));
    return result ? static_cast<int>(result->size()) + 1 : -1;
}

char *DwCanonicalizePath(const char *text, char *out)
{
    if (!text || !out)
        return out;
    std::size_t len = std::strlen(text);
    if (len >= static_cast<std::size_t>(DW_PATH_MAX)) {
        out[0] = '\0';
        return out;
    }
    auto result = canonical(text);
    // Fits the buffer: a source of DW_PATH_MAX bytes is refused at the start and after each
    // rewrite, and joining the components does not lengthen it beyond the "." for nothing.
    const std::string &s = result ? *result : std::string(text);
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void DwCanonicalizeReset() { cache().clear(); }

Boolean AbsolutePath(const char *text, char **result)
{
    if (result)
        *result = nullptr;
    if (!text || !*text || std::strlen(text) >= static_cast<std::size_t>(DW_PATH_MAX))
        return False;
    char canon[DW_PATH_MAX];
    DwCanonicalizePath(text, canon);
    char expanded[DW_PATH_MAX];
    // A failed expansion counts as not absolute, yet *RESULT still gets a new, empty string for
    // the caller to free.
    if (DwExpandPath(canon, expanded, sizeof expanded) != 0)
        expanded[0] = '\0';
    if (result)
        *result = XtNewString(expanded);
    return expanded[0] == '/';
}

Boolean DwFileAbsolutePath(const char *text) { return AbsolutePath(text, nullptr); }

Boolean IsaValidDirectory(const char *text)
{
    return text && is_directory(StripShellQuotes(text).c_str());
}

Boolean GetDirectoryAndBasename(const char *path, char **dir, char **last)
{
    if (dir)
        *dir = nullptr;
    if (last)
        *last = nullptr;
    if (!path || !dir || !last || !AbsolutePath(path, nullptr))
        return False;
    if (is_directory(path)) {
        *dir = XtNewString(path);
        return True;
    }
    // DwFileBasename cuts trailing slashes in place, so it works on a copy.
    std::string copy = path;
    char *component = DwFileBasename(copy.data());
    // Read again through c_str because the cut left the old size in COPY. "/a/b//" is now "/a/b"
    // with component "b"; "/b" is found at 2 and the directory is "/a".
    std::string cut(copy.c_str());
    std::size_t at = cut.rfind(std::string("/") + component);
    std::string d = at == std::string::npos ? std::string() : cut.substr(0, at);
    if (d.empty())
        d = "/";
    if (!is_directory(d.c_str())) {
        XtFree(component);
        return False;
    }
    *dir = xt_copy(d);
    *last = component;
    return True;
}

char *DwGetBaseName(char *text)
{
    if (!text)
        return nullptr;
    char *slash = std::strrchr(text, '/');
    return slash ? slash + 1 : text;
}

char *DwGetDirName(const char *text)
{
    if (!text || std::strlen(text) < 2)
        return nullptr;
    const char *slash = std::strrchr(text, '/');
    if (!slash)
        return nullptr;
    std::string d(text, static_cast<std::size_t>(slash - text));
    return ::strdup(d.empty() ? "/" : d.c_str());
}

char *DwFileBasename(char *text)
{
    if (!text)
        return nullptr;
    std::size_t len = std::strlen(text);
    // Stops at one character so that "/" survives; its last component is then empty.
    while (len > 1 && text[len - 1] == '/')
        text[--len] = '\0';
    return XtNewString(DwGetBaseName(text));
}

void DwCenterDialog(Widget widget)
{
    if (!widget || !XtParent(widget) || !XmIsDialogShell(XtParent(widget)))
        return;
    Screen *screen = XtScreen(widget);
    // A dialog larger than the screen starts at 0, keeping its top left corner visible; 1000
    // pixels on a screen of 1280 start at 140.
    auto centre = [](int screen_size, int size) { return size < screen_size ? (screen_size - size) / 2 : 0; };
    Position x = static_cast<Position>(centre(WidthOfScreen(screen), XtWidth(widget)));
    Position y = static_cast<Position>(centre(HeightOfScreen(screen), XtHeight(widget)));
    XtVaSetValues(XtParent(widget), XmNx, x, XmNy, y, nullptr);
}
