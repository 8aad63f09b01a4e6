// #include and its search, #line and # <number>, -I and -Y, and the dependency lines of -M.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "buf.h"
#include "cb_enter.h"
#include "code.h"
#include "err.h"
#include "expand.h"
#include "file.h"
#include "incsearch.h"
#include "lex.h"
#include "makestate.h"
#include "cpass_msgs.h"
#include "pp.h"
#include "stabdebug.h"
#include "token.h"

namespace {
// Finds and opens headers, renumbers lines and writes dependency lines. fl_incl_init resets the
// search object and the flags shared by the handlers, so directories have to be added after it.
// include_header expands its operands, gets an open file from fl_search and passes it to fl_next;
// fl_line and fl_lineinfo both end in line_control, which sets the current name and line.
// fl_search keeps directory listings in memory to avoid opening files that are not there.
// fl_depend asks the same search object which names are system headers.
bool ends_in_h(const std::string &s) { return !s.empty() && s.back() == 'h'; }

// fopen with "r" can succeed on a directory, hence the fstat test. errno is set after fclose,
// which may change it, because attempt reads it on return.
FILE *default_open(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

bool default_list(const std::string &path, std::vector<std::string> &names)
{
    DIR *d = opendir(path.c_str());
    if (!d)
        return false;
    while (dirent *e = readdir(d))
        names.emplace_back(e->d_name);
    closedir(d);
    return true;
}
}

fl_search::fl_search() { reset(); }

// Restores the defaults, including the two functions that open and list. own_dir is emptied as
// well, so fl_incl_init has to set it after this call.
void fl_search::reset()
{
    dirs.clear();
    own_dir.clear();
    stddir = "/usr/include";
    open_file = default_open;
    list_dir = default_list;
    cache_built = false;
    name_cache.clear();
    listed_parts.clear();
    listings.clear();
    unreadable.clear();
}

// Keys are spelled as in the directive, for example sys/types.h with PREFIX "sys/". Names that do
// not end in h are left out, and find has to try those directory by directory.
void fl_search::enter(const std::string &prefix, std::size_t dir, const std::vector<std::string> &names)
{
    for (const std::string &n : names)
        if (ends_in_h(n))
            name_cache.emplace(prefix + n, dir);  // the first directory stays
}

void fl_search::build_cache()
{
    // A directory that cannot be listed adds nothing to the cache; the loop over dirs in find
    // still tries it.
    cache_built = true;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        std::vector<std::string> names;
        if (list_dir(dirs[i], names))
            enter("", i, names);
    }
}

void fl_search::list_part(const std::string &part)
{
    // insert tells whether PART is new, so a subdirectory such as sys is listed only for the first
    // header that names it.
    if (!listed_parts.insert(part).second)
        return;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        std::vector<std::string> names;
        if (list_dir(dirs[i] + "/" + part, names))
            enter(part + "/", i, names);
    }
}

// The slash test keeps to whole path components: /usr/include covers /usr/include/stdio.h but not
// /usr/include2/a.h. An empty DIR covers nothing.
bool fl_search::under(const std::string &dir, const std::string &name)
{
    return !dir.empty() && name.compare(0, dir.size(), dir) == 0 && name.size() > dir.size() &&
           name[dir.size()] == '/';
}

bool fl_search::system_header(const std::string &name) const { return under(stddir, name) || under(own_dir, name); }

// PATH is written only on success and LAST_ERRNO only on failure, so after a failed search
// LAST_ERRNO describes the last attempt. Clearing errno first keeps an older value from being
// taken for the cause.
FILE *fl_search::attempt(const std::string &p, std::string &path, int &last_errno)
{
    errno = 0;
    FILE *f = open_file(p);
    if (f) {
        path = p;
        return f;
    }
    last_errno = errno;
    return nullptr;
}

// The order is: an absolute name as it stands; for a quoted name the directory of CURNAME; the
// added directories, by cache and then one by one; own_dir; stddir.
FILE *fl_search::find(const std::string &name, bool quoted, const std::string &curname,
                      std::string &path, int &last_errno)
{
    last_errno = ENOENT;
    if (!cache_built && !dirs.empty())
        build_cache();
    if (!name.empty() && name[0] == '/')
        return attempt(name, path, last_errno);
    std::string::size_type slash = name.rfind('/');
    std::string part = slash == std::string::npos ? std::string() : name.substr(0, slash);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (quoted) {
        std::string::size_type cs = curname.rfind('/');
        // With CURNAME src/a.c the name sys/x.h gives the directory src/sys and the base x.h. A
        // CURNAME without a slash gives ".", so the path found begins with "./", which fl_depend
        // strips.
        std::string dir = cs == std::string::npos ? std::string(".") : curname.substr(0, cs);
        if (!part.empty())
            dir += "/" + part;
        bool skip = false;
        // The attempt is skipped only when a listing is at hand and lacks the name. A directory
        // that cannot be listed is remembered and still gets its attempt, since a file in it may
        // be open to reading all the same.
        if (!unreadable.count(dir)) {
            auto it = listings.find(dir);
            if (it == listings.end()) {
                std::vector<std::string> names;
                if (list_dir(dir, names))
                    it = listings.emplace(dir, std::unordered_set<std::string>(names.begin(), names.end())).first;
                else
                    unreadable.insert(dir);
            }
            if (it != listings.end())
                skip = !it->second.count(base);
        }
        if (!skip)
            if (FILE *f = attempt(dir + "/" + base, path, last_errno))
                return f;
    }
    if (cache_built) {
        if (!part.empty())
            list_part(part);
        auto it = name_cache.find(name);
        // The entry holds the earliest directory that listed the header, so this one attempt
        // decides the search.
        if (it != name_cache.end())
            return attempt(dirs[it->second] + "/" + name, path, last_errno);
    }
    // Reached on a cache miss, which is the normal case for names without a final h, such as
    // vector.
    for (const std::string &d : dirs)
        if (FILE *f = attempt(d + "/" + name, path, last_errno))
            return f;
    if (!own_dir.empty())
        if (FILE *f = attempt(own_dir + "/" + name, path, last_errno))
            return f;
    return find_standard(name, path, last_errno);
}

FILE *fl_search::find_standard(const std::string &name, std::string &path, int &last_errno)
{
    return attempt(stddir + "/" + name, path, last_errno);
}

namespace {
fl_search search;
int line_file_lines = 0;   // #file lines written for #line
bool xs_marker_seen = false;
bool browser_warned = false;  // warning 113 is given once
bool target_made = false;
std::string target;        // -M target, empty after error 99

std::string text_of(const tk_token *t) { return std::string(t->text, static_cast<std::size_t>(t->length)); }

bool only_digits(const tk_token *t)
{
    if (t->length <= 0)
        return false;
    for (int i = 0; i < t->length; ++i)
        if (t->text[i] < '0' || t->text[i] > '9')
            return false;
    return true;
}

// The value of a digit sequence, at most 4294967295.
unsigned long digits_value(const tk_token *t)
{
    unsigned long v = 0;
    for (int i = 0; i < t->length; ++i) {
        v = v * 10 + static_cast<unsigned long>(t->text[i] - '0');
        // Clamping after each digit makes the limit stick: the next step multiplies the maximum by
        // ten and is cut back again.
        if (v > 0xFFFFFFFFul)
            v = 0xFFFFFFFFul;
    }
    return v;
}

// #line (IS_LINE) and # <number> after expansion: LIST begins with a non-white token.
void line_control(tk_token *list, bool is_line)
{
    tk_token *num = list;
    // tk_invalid is let in for digit sequences such as 089, which are not valid octal numbers but
    // are plain decimal here.
    if (!(num->kind == tk_int || num->kind == tk_invalid) || !only_digits(num)) {
        fl_uerr(is_line ? E_POUND_LINE_NO_EXPECTED : E_POUND_NUMBER_EXPECTED);
        tk_rml(list);
        return;
    }
    unsigned long value = digits_value(num);
    if (value == 0) {
        fl_uerr(is_line ? E_ZERO_INVALID_IN_POUND_LINE : E_ZERO_INVALID_IN_POUND_NUMBER);
        tk_rml(list);
        return;
    }
    // Only #line has this limit. Under -Xc the directive is dropped with an error; otherwise a
    // warning is given and the number is used as written.
    if (is_line && value >= 32768) {
        if (pp_flags & pp_xc) {
            fl_uerr(E_OUT_OF_RANGE_POUND_NUMBER, static_cast<unsigned>(value));
            tk_rml(list);
            return;
        }
        fl_werr(E_OUT_OF_RANGE_POUND_NUMBER, static_cast<unsigned>(value));
    }
    tk_token *rest = tk_rmws(tk_rm(num));
    bool named = false;
    bool only_line = false;  // -Xs marker with a flag: step 5 only
    if (rest && rest->kind == tk_string) {
        tk_token *lit = rest;
        rest = lit->next;
        // The literal is cut out of the list so that it can go to pp_interface alone and be freed
        // separately below.
        lit->next = nullptr;
        std::string name = lit->length >= 2 ? std::string(lit->text + 1, static_cast<std::size_t>(lit->length - 2)) : std::string();
        if (pp_flags & pp_xs) {
            fl_setname(name.c_str());
            tk_token *flag = tk_rmws(rest);
            rest = flag;
            if (!flag) {
                if (value == 1 && !xs_marker_seen) {
                    er_filename(name.c_str(), 1);
                    db_s_file(name.c_str());
                    cg_filename(name.c_str());
                    cg_begfile();
                }
                xs_marker_seen = true;
                change_curfile(name.c_str());
                db_lineno(static_cast<long>(value));
            } else {
                // A flagged marker only opens (1) or closes (2) an include level in the debug
                // output; only_line then skips the naming step below.
                if (flag->kind == tk_int && tk_is(flag, "1"))
                    db_start_inc(name.c_str());
                else if (flag->kind == tk_int && tk_is(flag, "2"))
                    db_end_inc();
                tk_extra(rest);
                rest = nullptr;
                only_line = true;
            }
        } else {
            tk_extra(rest);
            rest = nullptr;
        }
        if (!only_line) {
            named = true;
            fl_setname(name.c_str());
            if (!(pp_flags & pp_only)) {
                if (pp_interface)
                    pp_interface(2, lit);
            } else if (is_line && line_file_lines++ == 0) {
                pp_printf("#file\t\"%s\"\n", name.c_str());
            }
        }
        tk_rm(lit);
    } else if (rest) {
        fl_werr(is_line ? E_STRING_EXPECTED_POUND_LINE_NO : E_STRING_EXPECTED_POUND_NO);
        tk_extra(rest);
        rest = nullptr;
    }
    (void)named;
    tk_rml(rest);
    bf_lineno = static_cast<long>(value) - 1;
    bf_newlines = 0;
    if (pp_flags & pp_only) {
        if (!(pp_flags & pp_nomarkers))
            pp_printf("# %ld \"%s\"\n", static_cast<long>(value), fl_curname());
        // Set even when pp_nomarkers holds the marker back, so that the output position agrees
        // with bf_lineno either way.
        fl_announced = true;
        fl_lastline = static_cast<long>(value) - 1;
    }
}

// The header name of a "<" ... ">" list from expansion; false with the error reported.
bool joined_header(tk_token *list, std::string &name, tk_token *&rest)
{
    // The name is glued together from token texts, with one blank for a white space token. LIST is
    // left intact and REST points into it, behind the ">", so the caller can free up to that
    // point.
    rest = nullptr;
    for (tk_token *t = list->next; t; t = t->next) {
        if (t->kind == tk_gt) {
            rest = t->next;
            if (name.empty()) {
                fl_uerr(E_EMPTY_HEADER_NAME);
                return false;
            }
            return true;
        }
        if (tk_isws(t))
            name += ' ';
        else
            name += text_of(t);
    }
    fl_uerr(E_NO_CLOSING_GREATER_THAN);
    return false;
}
}

namespace {
// The compiler's own headers: include/ beside the bin/ directory of the running program.
std::string own_include_dir()
{
    namespace fs = std::filesystem;
    // For a program /opt/x/bin/cc the result is /opt/x/include. When the link cannot be read or
    // the directory does not exist, the result is empty, and find and system_header then pass over
    // it. The error_code overloads report failure without throwing.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    fs::path dir = exe.parent_path().parent_path() / "include";
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}
}

void fl_incl_init()
{
    search.reset();
    search.set_own_dir(own_include_dir());
    line_file_lines = 0;
    xs_marker_seen = false;
    browser_warned = false;
    target_made = false;
    target.clear();
}

void fl_addincl(const char *directory) { search.add_dir(directory); }
void fl_stdir(const char *directory) { search.set_stddir(directory); }
const char *fl_stddir() { return search.std_dir().c_str(); }

namespace {
// #include, or with NEXT #include_next: the header named by OPERANDS becomes the current file.
tk_token *include_header(tk_token *operands, bool next)
{
    if (!operands) {
        fl_uerr(E_INCLUDE_MISSING_FILENAME);
        return nullptr;
    }
    tk_token *list = tk_rmws(ex_directive(operands));
    if (!list) {
        fl_uerr(E_INCLUDE_EXPANSION_NO_FILE);
        return nullptr;
    }
    std::string name;
    bool quoted = false;
    char open_delim = '<', close_delim = '>';
    if (list->kind == tk_string || list->kind == tk_header) {
        // Two characters are just the delimiters. The test also makes sure that name[0] exists
        // below; joined_header does the same for the "<" form.
        if (list->length <= 2) {
            fl_uerr(E_EMPTY_FILE_NAME);
            // The list is still whole, so it goes back to the caller; once its tokens have been
            // removed below, the result is null.
            return list;
        }
        quoted = list->kind == tk_string;
        if (quoted)
            open_delim = close_delim = '"';
        name.assign(list->text + 1, static_cast<std::size_t>(list->length - 2));
        // Has to come before tk_rm, because the browser entry is made from the token.
        if (quoted)
            cb_enter_token(list, 40);
        else if (cb_flag)
            cb_enter_symbol(name.c_str(), static_cast<int>(list->line), 41);
        tk_extra(tk_rm(list));
    } else if (list->kind == tk_lt) {
        tk_token *rest;
        if (!joined_header(list, name, rest))
            return list;
        if (cb_flag)
            cb_enter_symbol(name.c_str(), static_cast<int>(list->line), 41);
        tk_token *head = tk_rmto(list, rest);
        tk_extra(head);
    } else {
        fl_uerr(E_BAD_FILE_SPEC);
        return list;
    }
    if (name[0] == '/' && name.compare(0, 13, "/usr/include/") == 0)
        fl_werr(E_INC_USR_INC_MAY_NOT_PORTABLE);
    std::string path;
    int err = 0;
    // #include_next goes straight to the standard directory and ignores the added directories and
    // own_dir, whichever file holds the directive.
    FILE *f = next ? search.find_standard(name, path, err)
                   : search.find(name, quoted, fl_curname() ? fl_curname() : "", path, err);
    if (!f) {
        std::string shown = open_delim + name + close_delim;
        // The process or the system has run out of file descriptors. The header may well exist, so
        // the message differs from the one for a missing file.
        if (err == EMFILE || err == ENFILE)
            fl_uerr(E_CANT_OPEN_INCLUDE_FILE, shown.c_str());
        else
            fl_uerr(E_CANT_FIND_INCLUDE_FILE, shown.c_str());
        return nullptr;
    }
    if (!(name[0] == '/' && (pp_flags & pp_xs)))
        nqr_makestate_cpp_add(path.c_str());
    // The open file is handed over here; this function does not close it.
    fl_next(path.c_str(), f);
    return nullptr;
}
}

tk_token *fl_include(tk_token *operands, int) { return include_header(operands, false); }
tk_token *fl_include_next(tk_token *operands, int) { return include_header(operands, true); }
bool fl_ownhdr() { return fl_curname() && search.own_header(fl_curname()); }

tk_token *fl_line(tk_token *operands, int)
{
    if (cb_flag && !browser_warned) {
        browser_warned = true;
        fl_werr(E_SRCBROWSER_POUND_LINE_TOO_BAD);
    }
    if (!operands) {
        fl_uerr(E_NO_TOKENS_IN_POUND_LINE);
        return nullptr;
    }
    tk_token *list = tk_rmws(ex_directive(operands));
    if (!list) {
        fl_uerr(E_NO_TOKENS_AFTER_EXPANSION);
        return nullptr;
    }
    line_control(list, true);
    return nullptr;
}

tk_token *fl_lineinfo(tk_token *operands, int)
{
    tk_token *list = tk_rmws(ex_directive(operands));
    if (!list) {
        fl_uerr(E_NO_TOKENS_AFTER_EXPANSION);
        return nullptr;
    }
    line_control(list, false);
    return nullptr;
}

void fl_depend(const char *name)
{
    if (!mout)
        return;
    if (!target_made) {
        // Set before the name is examined, so a base name without a dot is reported once and later
        // calls stop at the empty target. src/foo.c gives foo.o, and a.b.c gives a.b.o.
        target_made = true;
        const char *base = fl_basename() ? fl_basename() : name;
        std::string b = base ? base : "";
        std::string::size_type s = b.rfind('/');
        if (s != std::string::npos)
            b.erase(0, s + 1);
        std::string::size_type dot = b.rfind('.');
        if (dot == std::string::npos)
            fl_uerr(E_INVALID_TARGET_FILENAME);
        else
            target = b.substr(0, dot) + ".o";
    }
    if (target.empty())
        return;
    std::string n = name;
    if (n.compare(0, 2, "./") == 0)
        n.erase(0, 2);
    // Headers below stddir or own_dir are left out unless print_all_include is set. The test
    // follows the removal of "./", so it sees the name in the form that is printed.
    if (!print_all_include && search.system_header(n))
        return;
    std::fprintf(mout, "%s: %s\n", target.c_str(), n.c_str());
}
