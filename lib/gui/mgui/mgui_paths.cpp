/*
 * Takes path names apart and rewrites them as text, and asks the file system about links and
 * existence. Results go into caller buffers through copy_out, apart from the in-place edits and
 * the formatted dates. expand_filename chains the wsk_path helpers, each stage working on the
 * output of the one before.
 */
#include "mgui_paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {
// Cuts text longer than WSK_PATH_MAX - 1 bytes and terminates the result. TEXT is a separate
// string, so callers may pass a source path that lies in BUF itself.
void copy_out(const std::string &text, char *buf)
{
    std::snprintf(buf, WSK_PATH_MAX, "%s", text.c_str());
}
}

char *extract_basename(const char *path, char *buf)
{
    if (!path)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    copy_out(slash ? slash + 1 : path, buf);
    return buf;
}

char *extract_dirname(const char *path, char *buf)
{
    if (!path)
        return buf;
    std::string p(path);
    // "/usr/lib" gives "/usr", "/usr" gives "/" and "usr" stays "usr".
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        copy_out(p, buf);
    else
        copy_out(slash == 0 ? "/" : p.substr(0, slash), buf);
    return buf;
}

// A null path counts as empty, so NAME becomes "" and DIR keeps what it held. A caller that reads
// DIR must therefore set it beforehand.
void get_name_parts(const char *path, char *dir, char *name)
{
    std::string p(path ? path : "");
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        copy_out(p, name);
        return;
    }
    copy_out(p.substr(slash + 1), name);
    copy_out(p.substr(0, slash), dir);
}

void strip_trailing_dot_dot(char *path)
{
    std::string p(path);
    // Handled apart because cutting "/.." here leaves an empty head without a slash, which the
    // code below would return unchanged.
    if (p == "/..") {
        std::strcpy(path, "/");
        return;
    }
    if (p.size() < 3 || p.compare(p.size() - 3, 3, "/..") != 0)
        return;
    std::string head = p.substr(0, p.size() - 3);  // "x/a" of "x/a/.."
    std::size_t slash = head.rfind('/');
    if (slash == std::string::npos)
        return;  // "a/..": nothing to go up to
    copy_out(slash == 0 ? "/" : head.substr(0, slash), path);
}

char *expand_filename(const char *name, char *buf)
{
    if (std::strcmp(name, "/") == 0) {
        copy_out(name, buf);
        return buf;
    }
    char qualified[WSK_PATH_MAX], absolute[WSK_PATH_MAX], through[WSK_PATH_MAX];
    wsk_fully_qualify(name, qualified);
    // When no absolute form can be made, the qualified name goes on to the next stage. A null or
    // empty automounter form likewise falls back to the absolute name.
    if (!wsk_abspath(qualified, absolute, sizeof absolute))
        copy_out(qualified, absolute);
    const char *form = wsk_path_thru_automounter(absolute, through);
    copy_out(form && *form ? form : absolute, buf);
    return buf;
}

// "src/SCCS/s.main.c" splits into base "s.main.c" and directory "src/SCCS", giving "src/main.c";
// "SCCS/s.x" gives "./x". The first two characters of the base are dropped without a look at them.
char *make_clear_name(const char *sfile, char *buf)
{
    std::string s(sfile);
    std::size_t base_at = s.rfind('/');
    std::string base = base_at == std::string::npos ? s : s.substr(base_at + 1);
    std::string dir = base_at == std::string::npos ? "" : s.substr(0, base_at);  // .../SCCS
    std::size_t up = dir.rfind('/');
    std::string parent = up == std::string::npos ? "." : dir.substr(0, up);
    copy_out(parent + "/" + (base.size() > 2 ? base.substr(2) : ""), buf);
    return buf;
}

void format_date_time(const struct tm *tm, char *date, char *time)
{
    // strftime counts months from 0, so January, arriving as 1, is lowered on a copy and the
    // caller's structure stays as it was.
    struct tm copy = *tm;
    copy.tm_mon -= 1;
    std::strftime(date, 20, "%x", &copy);
    std::strftime(time, 20, "%X", &copy);
}

bool is_symlink(const char *path)
{
    // lstat looks at the link itself, so a dangling link still counts as one.
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool file_exists(char *path, int *is_dir)
{
    *is_dir = 0;
    if (!path || !*path)
        return false;
    // "/tmp/" becomes "/tmp" in the caller's buffer, and the cut stays even when the path turns
    // out not to exist.
    std::size_t len = std::strlen(path);
    if (len > 1 && path[len - 1] == '/')
        path[len - 1] = '\0';
    struct stat st;
    // stat follows links, so a dangling link does not exist here, and a link to a directory
    // reports a directory.
    if (::stat(path, &st) != 0)
        return false;
    *is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
    return true;
}
