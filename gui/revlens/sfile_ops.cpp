// The SCCS operations of an s-file: each an argument vector run by Sccs_cmd.
#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "rlUtil.h"
#include "sfile.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_sccs_prog.h"

namespace {
// Counted in bytes. It bounds both the comment argument itself and its quoted form for show in
// comment_word.
constexpr std::size_t comment_limit = 1024;

// Pairs the raw path, which goes into the argument vector, with a shell-quoted spelling for the
// record. Quoting the raw half would make the quotes part of the file name, since no shell reads
// the vector.
Cmd_word escaped(const std::string &path) { return Cmd_word(path, shell_escape(path)); }

// -y with the comment as typed (cut at a character); shown quoted as the shell would take it.
Cmd_word comment_word(const std::string &comment, bool cut = true)
{
    // The quoting is needed only in the shown form. The argument proper keeps the comment's single
    // quotes as typed. With cut false, as change_mrnums calls it, both forms carry the whole
    // comment.
    const std::string quoted = escape_comment(comment);
    return Cmd_word("-y" + (cut ? cut_at_char(comment, comment_limit) : comment),
                    "-y'" + (cut ? quoted.substr(0, comment_limit) : quoted) + "'");
}

void add_options(std::vector<Cmd_word> &words, const std::string &options)
{
    // Splits on blanks alone, so "-k -s" becomes two words. Quotes have no effect here, and an
    // option value cannot contain a blank. An empty string adds nothing.
    std::istringstream in(options);
    for (std::string w; in >> w;)
        words.emplace_back(w);
}

std::string bad_sid_text(const std::string &sid) { return "Error:  Invalid SID '" + sid + "'\n"; }

// Takes the command by value and hands back the same object once it has run, so callers get the
// result together with the words that produced it.
Sccs_cmd run_in(Sccs_cmd c, const std::string &dir)
{
    c.execute(dir);
    return c;
}

Sccs_cmd run_here(Sccs_cmd c)
{
    c.execute();
    return c;
}

// A temporary file that the process made and holds open; removed with the object.
struct Temp_copy {
    // The order of these two members matters: rl_make_temp fills in name while fd is being
    // initialised, so name must already be constructed.
    std::string name;
    int fd = rl_make_temp(name);
    ~Temp_copy()
    {
        // A negative fd means no file was made, so there is nothing to close and no name to
        // unlink.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
        }
    }
};
}  // namespace

bool valid_sid(const std::string &sid)
{
    static const std::regex form("[0-9]+(\\.[0-9]+){0,3}");
    return std::regex_match(sid, form);
}

bool valid_sid_list(const std::string &list)
{
    static const std::regex form("[0-9]+(\\.[0-9]+){0,3}(,[0-9]+(\\.[0-9]+){0,3})*");
    return std::regex_match(list, form);
}

std::string cut_at_char(const std::string &text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    // text[end] is the first byte to be dropped, and it exists because the text is longer than
    // max. With the bytes 61 C3 A9 and max 2, text[2] is a continuation byte, so end drops to 1;
    // text[1] starts a character, and the result is the single byte 61.
    std::size_t end = max;
    // Back off continuation bytes so the cut does not split a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string Sfile::edited_parent(const std::string &sid) const
{
    // The new SID of a pending edit has no delta in the s-file yet, so its text has to come from
    // the delta it was checked out from. With a first entry of "1.3 1.4", asking for 1.4 yields
    // 1.3 and other SIDs come back unchanged. Only the first p-file entry is consulted.
    if (pfile_present_ && !pfile_.empty() && sid == pfile_.front().new_sid)
        return pfile_.front().parent_sid;
    return sid;
}

Sccs_cmd Sfile::put_under_sccs(const std::string &comment)
{
    return run_in(Sccs_cmd({"sccs", "create", comment_word(comment), escaped(filename_)}), get_dirname());
}

Sccs_cmd Sfile::get_clear_file(const std::string &sid, const std::string &options)
{
    // The mapped SID, not the one passed in, is what gets checked, run and named in the error
    // text.
    const std::string s = edited_parent(sid);
    std::vector<Cmd_word> w{"get"};
    add_options(w, options);
    w.emplace_back("-r" + s);
    w.push_back(escaped(get_sname()));
    if (!valid_sid(s))
        return Sccs_cmd::refused(w, bad_sid_text(s));
    return run_in(Sccs_cmd(w), get_dirname());
}

Sccs_cmd Sfile::get_clear_file(const std::string &sid, const std::string &options, int fd,
                               const std::string &shown_target)
{
    const std::string s = edited_parent(sid);
    std::vector<Cmd_word> w{"get"};
    add_options(w, options);
    w.emplace_back("-r" + s);
    w.emplace_back("-p");
    w.push_back(escaped(get_sname()));
    Sccs_cmd c(w);
    // The redirection is for show only; the output really goes through output_fd, set below once
    // the SID has passed.
    if (!shown_target.empty())
        c.shown_suffix = " > " + shown_target;
    if (!valid_sid(s)) {
        c.refuse(bad_sid_text(s));
        return c;
    }
    c.output_fd = fd;
    return run_in(std::move(c), get_dirname());
}

Sccs_cmd Sfile::get_clear_file(const std::string &sid, const std::string &options, const std::string &path)
{
    ::unlink(path.c_str());
    // O_EXCL fails if something has appeared at the path since the unlink, and O_NOFOLLOW refuses
    // a symbolic link there, so the text lands only in a file created by this call.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Sccs_cmd::refused({"get", "-p", escaped(get_sname())}, "Error:  Cannot create " + path + "\n");
    // The descriptor stays ours: the other overload only writes through it, and it is closed here
    // whether get ran, failed or was refused.
    Sccs_cmd c = get_clear_file(sid, options, fd, path);
    ::close(fd);
    return c;
}

Sccs_cmd Sfile::diff_two_deltas(const std::string &sid1, const std::string &sid2)
{
    // Both files must outlive the diff below. They are removed when this method returns, on the
    // early returns too.
    Temp_copy left, right;
    // Each side starts out as the working file and is replaced by a temporary name only when fill
    // runs for it.
    std::string l = filename_, r = filename_;
    const bool edited = pfile_present_;
    const bool left_is_work = edited && is_next_delta(sid1);
    // At most one side is the working file. If both SIDs name the first pending edit, the left is
    // the working file and the right becomes its parent delta, through edited_parent.
    const bool right_is_work = edited && !left_is_work && is_next_delta(sid2);
    Sccs_cmd failed({"diff"});
    auto fill = [&](Temp_copy &t, const std::string &sid, std::string &side) {
        // -k leaves the ID keywords unexpanded, as they are in a file checked out for editing;
        // otherwise lines with keywords would show up as differences.
        Sccs_cmd got = get_clear_file(sid, "-k", t.fd);
        side = t.name;
        // Keeps the record of the failed get, so the caller sees that command and its errors
        // instead of a diff that never ran.
        if (got.ret_stat != 0)
            failed = got;
        return got.ret_stat == 0;
    };
    if (!left_is_work && !fill(left, sid1, l))
        return failed;
    if (!right_is_work && !fill(right, sid2, r))
        return failed;
    Sccs_cmd c({"diff", l, r});
    c.umask = 0177;
    return run_in(std::move(c), get_dirname());
}

Sccs_cmd Sfile::file_history(const std::string &command)
{
    // The command goes to the shell as given, so it may carry its own options; only the file name
    // is quoted.
    return run_in(Sccs_cmd::shell(command + " " + shell_escape(get_sname())), get_dirname());
}

Sccs_cmd Sfile::check_out(const std::string &sid)
{
    // The words are complete before the SID is checked, so that a refused record can still show
    // the command. An empty SID leaves out -r and lets get choose the delta.
    std::vector<Cmd_word> w{"get", "-e"};
    if (!sid.empty())
        w.emplace_back("-r" + sid);
    w.push_back(escaped(get_sname()));
    if (!sid.empty() && !valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    return run_in(Sccs_cmd(w), get_dirname());
}

Sccs_cmd Sfile::check_out_n_include(const std::string &sid, const std::string &include_list)
{
    std::vector<Cmd_word> w{"get", "-e"};
    if (!sid.empty())
        w.emplace_back("-r" + sid);
    if (!include_list.empty()) {
        w.emplace_back("-s");
        w.emplace_back("-i" + include_list);
    }
    w.push_back(escaped(get_sname()));
    if (!sid.empty() && !valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    if (!include_list.empty() && !valid_sid_list(include_list))
        return Sccs_cmd::refused(w, "Error:  Invalid include list '" + include_list + "'\n");
    return run_in(Sccs_cmd(w), get_dirname());
}

Sccs_cmd Sfile::uncheckout(const std::string &sid)
{
    const std::string dir = get_dirname();
    if (sid.empty()) {
        Sccs_cmd c = run_in(Sccs_cmd({"sccs", "unedit", escaped(filename_)}), dir);
        // sccs unedit reports success even when it cancelled nothing.
        struct stat st;
        if (c.ret_stat == 0 && ::stat(get_pname().c_str(), &st) == 0 && c.errors.empty()) {
            // Written as a wait status, where the exit code sits in the second byte: 1 << 8 is
            // 256, meaning exit code 1. Existing error output is left as the better explanation.
            c.ret_stat = 1 << 8;
            c.errors = "Error:  " + filename_ + " is still checked out\n";
        }
        return c;
    }
    std::vector<Cmd_word> w{"unget", "-r" + sid, escaped(get_sname())};
    if (!valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    Sccs_cmd c = run_in(Sccs_cmd(w), dir);
    // unget removes the working file, so a plain get brings back a read-only copy. Its result is
    // appended to the same record, and it is skipped if unget failed.
    if (c.ret_stat == 0)
        c.append(run_in(Sccs_cmd({"get", escaped(get_sname())}), dir));
    return c;
}

Sccs_cmd Sfile::check_in(const std::string &sid, const std::string &comment, const std::string &options)
{
    std::vector<Cmd_word> w{"sccs", "delget"};
    add_options(w, options);
    if (!sid.empty())
        w.emplace_back("-r" + sid);
    w.push_back(comment_word(comment));
    w.push_back(escaped(filename_));
    Sccs_cmd c(w);
    c.shown_suffix = " < /dev/null";
    if (!sid.empty() && !valid_sid(sid)) {
        c.refuse(bad_sid_text(sid));
        return c;
    }
    return run_in(std::move(c), get_dirname());
}

Sccs_cmd Sfile::enable_branching() { return run_here(Sccs_cmd({"admin", "-fb", escaped(get_sname())})); }

Sccs_cmd Sfile::change_comment(const std::string &sid, const std::string &comment)
{
    std::vector<Cmd_word> w{"cdc"};
    if (!sid.empty())
        w.emplace_back("-r" + sid);
    if (!comment.empty())
        w.push_back(comment_word(comment));
    w.push_back(escaped(get_sname()));
    if (!sid.empty() && !valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    return run_here(Sccs_cmd(w));
}

Sccs_cmd Sfile::change_mrnums(const std::string &sid, const std::string &mr_list, const std::string &comment)
{
    std::vector<Cmd_word> w{"cdc", "-r" + sid, Cmd_word("-m" + mr_list, "-m'" + escape_comment(mr_list) + "'"),
                            comment_word(comment, false), escaped(get_sname())};
    if (!valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    return run_here(Sccs_cmd(w));
}

Sccs_cmd Sfile::remove_delta(const std::string &sid)
{
    std::vector<Cmd_word> w{"rmdel", "-r" + sid, escaped(get_sname())};
    if (!valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    return run_here(Sccs_cmd(w));
}

Sccs_cmd Sfile::set_default_delta(const std::string &sid)
{
    std::vector<Cmd_word> w{"admin", "-fd" + sid, escaped(get_sname())};
    // Tested before valid_sid, which would also turn down an empty string but with the less
    // helpful message.
    if (sid.empty())
        return Sccs_cmd::refused({"admin"}, "Error:  Must specify sid to set default delta", 0);
    if (!valid_sid(sid))
        return Sccs_cmd::refused(w, bad_sid_text(sid));
    Sccs_cmd c = run_here(Sccs_cmd(w));
    // The tree in memory follows only after admin has succeeded, so it keeps agreeing with the
    // s-file. There may be no tree.
    if (c.ret_stat == 0 && tree_)
        tree_->set_default_sid(sid);
    return c;
}

Sccs_cmd Sfile::check_sfile() { return run_here(Sccs_cmd({"admin", "-h", escaped(get_sname())})); }
// -z accepts the contents as they stand, so damage that the -h check would have reported by
// checksum is no longer noticed afterwards.
Sccs_cmd Sfile::redo_checksum() { return run_here(Sccs_cmd({"admin", "-z", escaped(get_sname())})); }

Sccs_cmd Sfile::chg_desc_text(const std::string &text)
{
    Temp_copy file;
    // A short write counts as failure too, so admin never gets a truncated text. write is
    // unbuffered, so admin can read the file while fd is still open.
    if (file.fd < 0 || ::write(file.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return Sccs_cmd::refused({"admin", "-t", escaped(get_sname())},
                                 "Error:  Cannot write the descriptive text to a temporary file\n");
    Sccs_cmd c = run_here(Sccs_cmd({Cmd_word("admin"), escaped("-t" + file.name), escaped(get_sname())}));
    if (c.ret_stat == 0)
        desc_text_ = text;
    return c;
}

bool Sfile::uncheckout_loses_work() const
{
    char get[1024];
    // Failures on the way answer true: when the comparison cannot be made, the edit is treated as
    // work worth keeping.
    if (wsk_find_sccs_program("get", get))
        return true;
    const std::string line = shell_escape(get) + " -s -p -k " + shell_escape(get_sname()) + " | diff -s - " +
                             shell_escape(filename_) + " >/dev/null";
    // The pipeline's status is that of diff, its last command: 0 for equal texts, nonzero for a
    // difference or trouble.
    int rc = 0;
    if (wsk_system_with_rc_no_quoting(line.c_str(), &rc) || rc != 0)
        return true;
    FILE *p = std::fopen(get_pname().c_str(), "r");
    if (!p)
        return true;
    char user[256] = "";
    // Skips the parent and new SID to reach the user, the third word. Skipped fields do not count
    // in fscanf's result, so 1 means the user was read; 255 leaves room for the terminator.
    const bool read = std::fscanf(p, "%*s %*s %255s", user) == 1;
    std::fclose(p);
    char me[1024] = "";
    return !read || wsk_get_user(me, nullptr) || std::string(user) != me;
}
