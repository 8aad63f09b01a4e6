/*
 * Drives a transaction from child to parent and deals with the case where the parent is ahead.
 * checked_out_status and the base class fill the lists in blocks_; should_block prints them and
 * sets blocked_. command then derives the exit status and, if the parent has changed, renamed or
 * new files, has ferryin() show or run the command that fetches them. The child's name and the
 * start directory are kept from option parsing for that purpose. A comment is read before the
 * propagation and saved in the child's metadata directory when the exit status is not 0.
 */
#include "wsk_ferryout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_access.h"
#include "wsk_comment.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_path.h"
#include "wsk_startup.h"
#include "wsk_list.h"
#include "wsk_usage.h"

namespace {

// Line-buffered standard output whose buffer outlives every later write.
char stdout_buffer[1024];

}  // namespace

Wsk_ferryout::Wsk_ferryout(int argc, char **argv) : Wsk_transaction(argc, argv) {}

Wsk_ferryout::~Wsk_ferryout()
{
    // The descriptor is opened only with -b and otherwise stays -1.
    if (start_dir_fd_ >= 0)
        ::close(start_dir_fd_);
}

const Wsk_transaction::Command_texts &Wsk_ferryout::texts() const
{
    static const Command_texts t{"ferryout",
                                 wsk_ferryout_usage,
                                 KSM_FERRYOUT_USAGE_LINE,
                                 KSM_FERRYOUT_NOTHING_TO_DO,
                                 KSM_FERRYOUT_WOULD_CONTENTS,
                                 KSM_FERRYOUT_CONTENTS,
                                 KSM_FERRYOUT_WOULD_NAMES,
                                 KSM_FERRYOUT_NAMES,
                                 KSM_FERRYOUT_NOTHING_DONE};
    return t;
}

Wsk_errp Wsk_ferryout::parse_args()
{
    const char *child_name = nullptr;
    if (Wsk_errp e = take_options("+nw:f:c:m:p:bqvgB", 'b', &run_ferryin_, &child_name))
        return e;
    if (Wsk_errp e = wsk_determine_default_ws(child_name, child_))
        return e;
    // ferryin() passes this string on as the -w argument. It stays relative if the user typed it
    // so, which is why the start directory is kept below.
    child_arg_ = child_name ? child_name : name_of(child_.get());
    first_operand_ = optind;
    if (first_operand_ >= argc_ && flp_programs_.empty())
        parse_dasha_arg(child_.get());
    if (run_ferryin_) {
        // The needed ferryin runs where the user started, for a relative -w.
        start_dir_fd_ = ::open(".", O_RDONLY | O_DIRECTORY);
        // Where directories cannot be changed by descriptor, the path is needed as well; wsk_chdir
        // gets both later.
        if (!wsk_fchdir_supported()) {
            char cwd[WSK_PATH_MAX];
            if (!::getcwd(cwd, sizeof cwd))
                return wsk_make_err(WSK_E_GETCWD, errno, "%s", libksm_text(KSM_FERRYOUT_GETCWD_FAILED));
            start_dir_ = cwd;
        }
    }
    return nullptr;
}

// Unlike ferryin, this never creates a workspace: the child, and a parent named with -p, must both
// exist already.
Wsk_errp Wsk_ferryout::determine_workspaces()
{
    if (!child_->exists())
        return wsk_make_err(WSK_E_CHILD_NOT_WORKSPACE, 0, libksm_text(KSM_FERRYOUT_CHILD_NOT_WS), name_of(child_.get()));
    if (dashp_given_ && !parent_->exists())
        return wsk_make_err(WSK_E_CHILD_NOT_WORKSPACE, 0, libksm_text(KSM_FERRYOUT_DASHP_NOT_WS), dashp_name_.c_str());
    bool reparenting = false;
    const Parent_texts texts{KSM_FERRYOUT_NO_PARENT, KSM_FERRYOUT_PARENT_NOT_WS, KSM_FERRYOUT_PARENT_NOT_MOUNTED,
                             KSM_FERRYOUT_DASHP_DIFFERS};
    if (Wsk_errp e = take_parent(true, texts, &reparenting))
        return e;
    source_ = child_.get();
    destination_ = parent_.get();

    return check_transaction_access("ferryout-from", "ferryout-to", reparenting);
}

Wsk_errp Wsk_ferryout::propagate()
{
    // A preview changes nothing and so asks for no comment, and one already in comment_ is kept.
    // Reading comes first so that the text is there when the base class starts on the files.
    if (comment_.empty() && !preview_)
        read_comment();
    return Wsk_transaction::propagate();
}

void Wsk_ferryout::read_comment()
{
    Wsk_strlist_ptr lines(new Wsk_strlist);
    wsk_read_comment(lines.get());
    // An element without text becomes an empty string, so a blank line in the comment keeps its
    // place.
    for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next)
        comment_.emplace_back(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "");
}

void Wsk_ferryout::checked_out_status(Wsk_ws_file *to, Wsk_ws_file *from)
{
    // State 1 does not block: prop_from_chg gives up such a checkout before the merge and takes it
    // again afterwards. State 3 is listed for the parent but not for the child.
    if (to->checked_out >= 2)
        blocks_.add_to_co_list(to->name());
    if (from->checked_out == 2 || from->checked_out == 4)
        blocks_.add_from_co_list(from->name());
}

bool Wsk_ferryout::should_block()
{
    const char *parent = name_of(parent_.get()), *child = name_of(child_.get());
    bool block = false;
    // The calls sit in a braced list so that every one of them runs, in this order, before the
    // loop looks at the results. Joining them with || would stop at the first list that printed
    // something and hide the other reasons from the user.
    for (bool printed : {blocks_.print_cross_type_list(), blocks_.print_to_co_list(parent),
                         blocks_.print_from_co_list(child), blocks_.print_from_unresolved_list(child),
                         blocks_.print_to_unresolved_list(parent), blocks_.print_to_new_list(parent),
                         blocks_.print_to_chg_list(parent), blocks_.print_to_name_chg_list(parent),
                         blocks_.print_duplicates()})
        block = block || printed;
    // These lists are printed for information only and do not add to the decision.
    blocks_.print_to_conflict_add_list(parent);
    blocks_.print_from_conflict_add_list(child);
    blocks_.print_to_conflict_remove_list(parent);
    blocks_.print_from_conflict_remove_list(child);
    if (!block)
        return false;
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, libksm_text(preview_ ? KSM_FERRYOUT_WOULD_BLOCK : KSM_FERRYOUT_BLOCKED), base_cmd());
    blocked_ = true;
    return true;
}

// Builds one word list for both uses, the line shown and the command run, so the two cannot drift
// apart. Showing the line leaves exit_status_ alone; running it sets the status from the outcome.
Wsk_errp Wsk_ferryout::ferryin()
{
    char program[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_find_executable("ferryin", program))
        return e;
    const std::string &child = child_arg_;
    // The line shown is escaped once for a shell; the ferryin itself gets the plain words.
    std::vector<std::string> words = {program, "-w", child};
    if (dashp_given_) {
        words.emplace_back("-p");
        words.emplace_back(dashp_name_);
    }
    // For a child ../c with a.c changed and b.c new in the parent, the words are the program's
    // path, -w, ../c, a.c and b.c.
    for (const Wsk_blocks::Names *list : {&blocks_.to_chg, &blocks_.to_name_chg, &blocks_.to_new})
        words.insert(words.end(), list->begin(), list->end());
    std::string line;
    for (const std::string &w : words)
        line += (line.empty() ? "" : " ") + shell_escape(w);

    // Standard output is buffered and standard error is not, so the flush keeps the earlier
    // reports ahead of this message.
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    if (!run_ferryin_ || preview_) {
        std::fprintf(stderr, "%s", libksm_text(KSM_FERRYIN_NEEDED));
        std::fprintf(stderr, "\t%s\n", line.c_str());
        return nullptr;
    }
    if (child[0] != '/')
        if (Wsk_errp e = wsk_chdir(start_dir_.c_str(), start_dir_fd_))
            return e;
    std::fprintf(stderr, "%s", libksm_text(KSM_DOING_FERRYIN));
    std::fprintf(stderr, "\t%s\n", line.c_str());
    std::vector<char *> argv;
    // argv points into the strings of words, so words must not grow or change from here until the
    // command has returned.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int rc = 0;
    Wsk_errp err = wsk_execute_cmd_with_rc(program, argv.data(), &rc);
    // Success gives 3, since the ferryout itself was still blocked. Return code 4 means ferryin
    // left conflicts; that is passed on as a status of its own and the error is dropped. Other
    // failures go back to command, which prints them.
    if (!err) {
        exit_status_ = 3;
    } else if (rc == 4) {
        exit_status_ = 4;
    } else {
        exit_status_ = 1;
        return err;
    }
    return nullptr;
}

// A best effort: when the directory or the file cannot be had, it returns without a message and
// the exit status stays as it was. An earlier saved comment is overwritten.
void Wsk_ferryout::save_comments()
{
    if (!child_ || !child_->exists() || comment_.empty())
        return;
    char md[WSK_PATH_MAX];
    if (child_->get_full_metadata_dir(md))
        return;
    std::string path = std::string(md) + "/ferryout.cmt";
    int fd;
    {
        Wsk_child_umask_scope users_mask;  // the transaction's own mask is 0
        fd = wsk_open_regular(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    }
    FILE *f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        // fdopen takes over the descriptor only when it succeeds; after a failure it still has to
        // be closed here.
        if (fd >= 0)
            ::close(fd);
        return;
    }
    for (const std::string &line : comment_)
        std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    std::printf("\n");
    std::printf(libksm_text(KSM_FERRYOUT_COMMENT_SAVED), path.c_str());
}

void Wsk_ferryout::command()
{
    std::setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
    // This must come before ferryin(), which may replace the value. A blocked run starts at 2 and
    // keeps it when the command is only shown; with -b it becomes 3 after a ferryin without
    // conflicts.
    exit_status_ = run_failed() ? 1 : blocked_ ? 2 : 0;
    if (!interrupted() && !(blocks_.to_chg.empty() && blocks_.to_name_chg.empty() && blocks_.to_new.empty()))
        if (Wsk_errp e = ferryin()) {
            e->print();
            exit_status_ = 1;
        }
    // Tested last, so that a status set by ferryin() counts too: the comment is kept for every
    // outcome except 0.
    if (exit_status_ != 0)
        save_comments();
    // The destination goes first and the source second, as in ferryin, where the child is the
    // destination.
    finish_command(parent_.get(), child_.get());
}

std::vector<Wsk_transaction::Notified_event> Wsk_ferryout::notified_events() const
{
    return transaction_events("ferryout-from", "ferryout-to");
}
