/*
 * Starts the weavediff tool, sends it bus requests and follows it through the notices it sends
 * back. start() keeps the child's pid in starting_pid_ until a Started notice from that process or
 * a descendant moves it into guis_, whose last element is the current merge GUI. Replies become a
 * text for the error or success callback of the client in the file-wide pointer current. Bus
 * traffic arrives through an Xt input, so notices and replies are handled as the Xt loop runs. The
 * bus has to be open before start(), which hands this client's procid to the tool.
 */
#include "wd_tv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libmwdtv_msgs.h"
#include "mgui_children.h"
#include "msgcat.h"
#include "wsk_exec.h"
#include "wsk_resolve_tv.h"
#include "wsk_startup.h"

namespace {
const char op_load_ro[] = "Morvane_Weavediff_Load_RO";
const char op_save[] = "Morvane_Weavediff_Save";
const char op_version[] = "Morvane_Weavediff_Version";
const char other_error[] = "Talvex error: ";

// Opened at the end of init_wd_tv; text() passes a default text along with the number in any case.
Wsk_catalogue catalogue;
Weavediff_tv *current = nullptr;

const char *text(int number) { return catalogue.text(libmwdtv_catalogue_set, number, libmwdtv_default(number)); }

struct Status_text {
    int status;
    int number;
    Wd_reply_report::Kind kind;
};

// The report of STATUS in TABLE. Any other status of a handled reply is a plain success, of a
// failed one "Talvex error: " to the error callback.
Wd_reply_report look_up(std::initializer_list<Status_text> table, Tv_state state, int status)
{
    // The row's kind applies whatever the state is: 3062 in the save table gives a success report
    // even for a failed reply.
    for (const Status_text &t : table)
        if (t.status == status)
            return {t.kind, text(t.number)};
    if (state == TV_HANDLED)
        return {Wd_reply_report::success, ""};
    return {Wd_reply_report::error, other_error};
}

bool answered(Tv_state state) { return state == TV_HANDLED || state == TV_FAILED; }

void report(const Wd_reply_report &r, Tv_message *m)
{
    // Looked up when the reply arrives, as the client that sent the request may have been
    // destroyed since; with no client the reply is dropped.
    Weavediff_tv *c = get_wd_tv();
    if (!c || r.kind == Wd_reply_report::ignored)
        return;
    Weavediff_tv::Report cb = r.kind == Wd_reply_report::error ? c->error_cb : c->success_cb;
    if (cb)
        cb(r.text.c_str(), m);
}

Tv_callback_action report_reply(Wd_reply_report (*reply)(Tv_state, int), Tv_message *m)
{
    report(reply(tv_message_state(m), tv_message_status(m)), m);
    return TV_CALLBACK_CONTINUE;
}

void def_error_callback(const char *text, Tv_message *m)
{
    std::fprintf(stderr, "%s, %d\n", text, tv_message_status(m));
}

// A request of OP in the default session, to PROCID or (when "") by procedure.
Tv_message *request_msg(const char *op, const std::string &procid)
{
    Tv_message *m = tv_message_create();
    if (!m)
        return nullptr;
    Tv_string session(tv_default_session());
    tv_message_class_set(m, TV_REQUEST);
    // Without a procid the bus finds a process by the operation; with one the request goes to that
    // handler, which then has to be named as well.
    tv_message_address_set(m, procid.empty() ? TV_PROCEDURE : TV_HANDLER);
    if (!procid.empty())
        tv_message_handler_set(m, procid.c_str());
    tv_message_scope_set(m, TV_SESSION);
    if (session)
        tv_message_session_set(m, session.get());
    tv_message_op_set(m, op);
    return m;
}

// An absent name still takes its place as a null string, so the arguments after it keep their
// positions.
void add_name(Tv_message *m, Tv_mode mode, const Wd_name &name)
{
    tv_message_arg_add(m, mode, "string", name ? name->c_str() : nullptr);
}

// Sends M; a request with a reply callback is kept until its reply has been received.
int send_with(Tv_message *m, Tv_message_callback cb)
{
    // The callback is attached before sending, so the reply cannot come in without it. A message
    // sent with a callback stays alive until receive_tv_message destroys it with its reply; after
    // a failure, or without a callback, it is destroyed here.
    Tv_status st = cb ? tv_message_callback_add(m, cb) : TV_OK;
    if (st == TV_OK)
        st = tv_message_send(m);
    if (st != TV_OK || !cb)
        tv_message_destroy(m);
    return st;
}

Wd_name name_arg(Tv_message *m, int n)
{
    Tv_string v(tv_message_arg_val(m, n));
    return v ? Wd_name(v.get()) : std::nullopt;
}

int int_arg(Tv_message *m, int n)
{
    int value = 0;
    tv_message_arg_ival(m, n, &value);
    return value;
}

std::string sender_of(Tv_message *m)
{
    Tv_string s(tv_message_sender(m));
    return s ? s.get() : "";
}

// Our child PID has ended (the child watch reaps it and reports the end).
bool gone(pid_t pid)
{
    // WNOWAIT leaves the exit status for the child watch to collect. With WNOHANG, waitid also
    // returns 0 while the child still runs; the zeroed si_pid then differs from PID. ECHILD means
    // that the child has already been reaped.
    siginfo_t info = {};
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}
}  // namespace

Wd_reply_report wd_load_reply(Tv_state state, int status)
{
    if (state == TV_HANDLED)
        return {Wd_reply_report::success, ""};
    if (state != TV_FAILED)
        return {};
    // Ten consecutive statuses map to messages 1 to 10: 3020 gives text(1) and 3029 gives
    // text(10).
    if (status >= 3020 && status <= 3029)
        return {Wd_reply_report::error, text(status - 3019)};
    return {Wd_reply_report::error, other_error};
}

Wd_reply_report wd_unload_reply(Tv_state state, int status)
{
    if (!answered(state))
        return {};
    const auto e = Wd_reply_report::error;
    return look_up({{3040, WD_UNLOAD_OK, e}, {3022, WD_UNSAVED_EDITS, e}, {3023, WD_MORE_IN_LISTFILE, e},
                    {3028, WD_FILES_LOADED, e}, {3041, WD_FORCE_UNLOAD_DENIED, e}},
                   state, status);
}

// 3062 is the one row for the success callback; the others go to the error callback even when the
// reply was handled.
Wd_reply_report wd_save_reply(Tv_state state, int status)
{
    if (!answered(state))
        return {};
    const auto e = Wd_reply_report::error;
    return look_up({{3062, WD_SAVE_OK, Wd_reply_report::success}, {3060, WD_UNRESOLVED, e}, {3061, WD_SAVE_FAILED, e},
                    {3063, WD_SAVE_DENIED, e}, {3064, WD_FORCE_SAVE_DENIED, e}},
                   state, status);
}

Wd_reply_report wd_quit_reply(Tv_state state, int status)
{
    if (!answered(state))
        return {};
    const auto e = Wd_reply_report::error;
    return look_up({{3080, WD_QUIT_OK, Wd_reply_report::success}, {3022, WD_UNSAVED_EDITS, e},
                    {3023, WD_MORE_IN_LISTFILE, e}, {3081, WD_QUIT_DENIED, e}, {3082, WD_FORCE_QUIT_DENIED, e}},
                   state, status);
}

Tv_callback_action def_load_callback(Tv_message *m, Tv_pattern *) { return report_reply(wd_load_reply, m); }
Tv_callback_action def_unload_callback(Tv_message *m, Tv_pattern *) { return report_reply(wd_unload_reply, m); }
Tv_callback_action def_save_callback(Tv_message *m, Tv_pattern *) { return report_reply(wd_save_reply, m); }
Tv_callback_action def_quit_callback(Tv_message *m, Tv_pattern *) { return report_reply(wd_quit_reply, m); }

void set_tv_path()
{
    const char *path = std::getenv("PATH"), *gh = std::getenv("GLASSHALLHOME");
    if (!path || !gh)
        return;
    // The helper works on a whole NAME=value string, so PATH is given that form, and the five
    // characters of "PATH=" are skipped when the result goes back to the environment.
    std::string assignment = std::string("PATH=") + path;
    maybe_append_str_to_env_var(assignment, (std::string(gh) + "/bin").c_str());
    ::setenv("PATH", assignment.c_str() + 5, 1);
}

void set_wd_tv(Weavediff_tv *client) { current = client; }
Weavediff_tv *get_wd_tv() { return current; }

// A failed open is not reported from here: the caller has to look at connected() or open_status().
Weavediff_tv::Weavediff_tv(XtAppContext app) : error_cb(def_error_callback), app_(app)
{
    init_wd_tv();
}

Weavediff_tv::~Weavediff_tv()
{
    // A client constructed later may have become the current one; it then stays registered.
    if (get_wd_tv() == this)
        set_wd_tv(nullptr);
}

int Weavediff_tv::init_wd_tv()
{
    // Comes first, so a client whose open fails is the current one too.
    set_wd_tv(this);
    set_tv_path();
    const char *run_dir = nullptr;
    wsk_find_run_dir(&run_dir);
    Tv_string procid(tv_open_session(run_dir));
    if (!procid)
        return open_status_ = tv_pointer_error(nullptr);
    const int fd = tv_fd();
    if (fd < 0)
        return open_status_ = tv_int_error(fd);
    procid_ = procid.get();
    connected_ = true;
    // No client data is passed: the receiver asks get_wd_tv() at each message, so a destroyed
    // client leaves no dangling pointer in the input.
    XtAppAddInput(app_, fd, reinterpret_cast<XtPointer>(XtInputReadMask), receive_tv_message, nullptr);
    Tv_string session(tv_default_session());
    tv_session_join(session.get());
    catalogue.open_when_nlspath_set(libmwdtv_catalogue_name);
    return 0;
}

// A scale name overrides the number. Otherwise 14 gives "large", while a size outside the four,
// such as 13, gives an empty string, for which start() leaves out "-Wx".
void Weavediff_tv::set_scale_option(std::string &out) const
{
    if (!scale_name.empty()) {
        out = scale_name;
        return;
    }
    switch (scale) {
    case 10: out = "small"; break;
    case 12: out = "medium"; break;
    case 14: out = "large"; break;
    case 19: out = "extra_large"; break;
    default: out.clear();
    }
}

void Weavediff_tv::set_ro_option(std::string &out) const { out = request.read_only ? "-r" : ""; }

bool Weavediff_tv::print(const std::string &path) const
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    auto str = [](const Wd_name &n) { return n ? n->c_str() : "(null)"; };
    const Request &r = request;
    std::fprintf(f, "ignore blanks = %d \n", r.ignore_blanks);
    std::fprintf(f, "read only = %d \n", r.read_only);
    std::fprintf(f, "ancestor = %s\n", str(r.ancestor));
    std::fprintf(f, "Left Label = %s \n", str(r.left_label));
    std::fprintf(f, "Right Label = %s \n", str(r.right_label));
    std::fprintf(f, "List File = %s \n", str(r.list_file));
    std::fprintf(f, "Left File = %s \n", str(r.left));
    std::fprintf(f, "Right File = %s \n", str(r.right));
    std::fprintf(f, "Output File = %s \n", str(r.output));
    std::fprintf(f, "Banner Label = %s \n", str(r.banner));
    std::fprintf(f, "Bottom File Label = %s \n", str(r.bottom_label));
    std::fprintf(f, "Show Accept menu items =  %d\n", r.show_accept);
    std::fprintf(f, "Autosave =  %d\n", r.autosave);
    std::fprintf(f, " \n");
    std::fprintf(f, "Force Load = %d \n", r.force_load);
    std::fprintf(f, "Force Unload = %d \n", force_unload_);
    std::fprintf(f, "Force Quit = %d \n", force_quit_);
    std::fprintf(f, "Left Footer = %s \n", str(left_footer_));
    std::fprintf(f, " \n");
    std::fprintf(f, "Number of Weavediffs running = %d \n", static_cast<int>(guis_.size()));
    // All ten slots are printed, numbered from 1; the current merge GUI is the last one filled.
    for (std::size_t i = 0; i < max_weavediffs; ++i)
        std::fprintf(f, "Procid[%d] = %s \n", static_cast<int>(i + 1),
                     i < guis_.size() ? guis_[i].procid.c_str() : "(null)");
    std::fprintf(f, "Client procid =  %s\n", procid_.empty() ? "(null)" : procid_.c_str());
    // Buffered text may reach the file as late as the close, so a full disk can first show up
    // here.
    return std::fclose(f) == 0;
}

int Weavediff_tv::start(const std::string &dir)
{
    if (guis_.size() >= max_weavediffs)
        return 1;
    char path[1024];
    if (Wsk_errp e = wsk_find_executable("weavediff", path))
        return 1;
    std::vector<std::string> words{path};
    std::string ro_option;
    set_ro_option(ro_option);
    if (!ro_option.empty())
        words.push_back(ro_option);
    std::string scale_option;
    set_scale_option(scale_option);
    if (!scale_option.empty()) {
        words.emplace_back("-Wx");
        words.push_back(scale_option);
    }
    words.emplace_back("-T");
    words.push_back(procid_);
    // argv points into the strings of words, so words must be complete by now: a later push_back
    // could move them.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The tool inherits the working directory: there it writes its output.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0)
        return 1;
    // Worked out before the fork, as argv is, so that the child has little left to do before
    // execv.
    const mode_t mask = wsk_child_umask();
    // If execv fails, _exit ends the child without running this process's exit handlers or
    // flushing its copied stdio buffers.
    const pid_t pid = gui_start_unwaited(
        app_,
        [&path, &argv, mask] {
            ::umask(mask);
            ::execv(path, argv.data());
            ::_exit(127);
        },
        [](pid_t child, int) {
            // The client may be gone or replaced by the time the child ends, so the watch holds no
            // pointer to it.
            if (Weavediff_tv *c = get_wd_tv())
                c->ended(child);
        });
    if (pid < 0)
        return 1;
    // A second start before the first tool's Started overwrites starting_pid_: the older process
    // can no longer be recorded, and ended() ignores its end.
    starting_pid_ = last_pid_ = pid;
    return 0;
}

// Three cases: the pid still being started is reported as not announced, a recorded one is removed
// and reported as announced, and an unknown one is ignored. The state is updated before ended_cb
// runs, so the callback sees the list without the dead GUI.
void Weavediff_tv::ended(pid_t pid)
{
    const bool announced = pid != starting_pid_;
    if (!announced)
        starting_pid_ = 0;
    else if (std::none_of(guis_.begin(), guis_.end(), [&](const Gui &g) { return g.pid == pid; }))
        return;  // it said Quitted, or was forgotten for a new one
    guis_.erase(std::remove_if(guis_.begin(), guis_.end(), [&](const Gui &g) { return g.pid == pid; }), guis_.end());
    if (ended_cb)
        ended_cb(pid, announced);
}

// gone() covers the time between the process's exit and the watch's report, in which the pid is
// still kept here.
bool Weavediff_tv::gui_alive() const
{
    if (!guis_.empty())
        return !gone(guis_.back().pid);
    return starting_pid_ > 0 && !gone(starting_pid_);
}

// The reference points into guis_ or to a static empty string, so copy it if the list may change
// while it is in use. An empty result makes request_msg address by procedure.
const std::string &Weavediff_tv::current_procid() const
{
    static const std::string none;
    return guis_.empty() ? none : guis_.back().procid;
}

pid_t Weavediff_tv::pid_of(const std::string &procid) const
{
    auto it = gui_of(procid);
    return it == guis_.end() ? 0 : it->pid;
}

std::vector<Weavediff_tv::Gui>::const_iterator Weavediff_tv::gui_of(const std::string &procid) const
{
    return std::find_if(guis_.begin(), guis_.end(), [&](const Gui &g) { return g.procid == procid; });
}

bool Weavediff_tv::knows(pid_t pid) const
{
    // The test for a positive pid keeps 0, the value of starting_pid_ when nothing is starting,
    // from matching.
    return pid > 0 && (pid == starting_pid_ ||
                       std::any_of(guis_.begin(), guis_.end(), [&](const Gui &g) { return g.pid == pid; }));
}

int Weavediff_tv::load()
{
    const Request &r = request;
    Tv_message *m = request_msg(r.read_only ? op_load_ro : tv_op_load,
                                recorded() && r.force_load ? current_procid() : std::string());
    if (!m)
        return tv_pointer_error(m);
    // The order of the adds is the argument layout of the request: force load is argument 0, the
    // ancestor 2, the output file 8 and autosave 12.
    tv_message_iarg_add(m, TV_IN, "integer", r.force_load);
    tv_message_iarg_add(m, TV_IN, "integer", r.ignore_blanks);
    for (const Wd_name *name : {&r.ancestor, &r.left_label, &r.right_label, &r.list_file, &r.left, &r.right})
        add_name(m, TV_IN, *name);
    add_name(m, TV_INOUT, r.output);
    add_name(m, TV_IN, r.banner);
    add_name(m, TV_IN, r.bottom_label);
    tv_message_iarg_add(m, TV_IN, "integer", r.show_accept);
    tv_message_iarg_add(m, TV_IN, "integer", r.autosave);
    return send_with(m, def_load_callback);
}

int Weavediff_tv::send_int(const char *op, int value, Tv_message_callback cb)
{
    // The result 0 does not tell whether a request went out; recorded() does.
    if (!recorded())
        return 0;
    Tv_message *m = request_msg(op, current_procid());
    if (!m)
        return tv_pointer_error(m);
    tv_message_iarg_add(m, TV_IN, "integer", value);
    return send_with(m, cb);
}

int Weavediff_tv::unload(int force)
{
    // Stored even when send_int then sends nothing, so print() shows the value last asked for.
    force_unload_ = force;
    return send_int(tv_op_unload, force, def_unload_callback);
}

int Weavediff_tv::quit(int force)
{
    force_quit_ = force;
    return send_int(tv_op_quit, force, def_quit_callback);
}

int Weavediff_tv::save(const Wd_name &output)
{
    if (!recorded())
        return 0;
    Tv_message *m = request_msg(op_save, current_procid());
    if (!m)
        return tv_pointer_error(m);
    add_name(m, TV_INOUT, output);
    return send_with(m, def_save_callback);
}

int Weavediff_tv::version(Tv_message_callback cb)
{
    // With no GUI recorded the procid is empty and the request goes out by procedure. The string
    // added below is an out argument, filled in by the reply.
    Tv_message *m = request_msg(op_version, current_procid());
    if (!m)
        return tv_pointer_error(m);
    tv_message_arg_add(m, TV_OUT, "string", nullptr);
    return send_with(m, cb);
}

int Weavediff_tv::set_footer(const char *text)
{
    left_footer_ = text ? Wd_name(text) : std::nullopt;
    return send_footer(current_procid(), text, 0);
}

// Without a reply callback send_with destroys the message right after sending, so the result tells
// about the sending and not about what the tool made of it.
int Weavediff_tv::send_footer(const std::string &procid, const char *text, int flag)
{
    Tv_message *m = request_msg(tv_op_set_lftr, procid);
    if (!m)
        return tv_pointer_error(m);
    tv_message_arg_add(m, TV_IN, "string", text);
    tv_message_iarg_add(m, TV_IN, "integer", flag);
    return send_with(m, nullptr);
}

// Leaves extra, first and second as an earlier notice set them.
void Weavediff_tv::get_loaded_args(Tv_message *m)
{
    reported.ancestor = name_arg(m, 0);
    reported.left = name_arg(m, 1);
    reported.right = name_arg(m, 2);
    reported.output = name_arg(m, 3);
}

void Weavediff_tv::get_saved_args(Tv_message *m)
{
    get_loaded_args(m);
    reported.first = int_arg(m, 4);
    reported.second = int_arg(m, 5);
}

// The extra name is argument 1 here, so left, right and output stand one place later than in
// Loaded and Saved.
void Weavediff_tv::get_quitted_args(Tv_message *m)
{
    reported.ancestor = name_arg(m, 0);
    reported.extra = name_arg(m, 1);
    reported.left = name_arg(m, 2);
    reported.right = name_arg(m, 3);
    reported.output = name_arg(m, 4);
}

void Weavediff_tv::forget(const std::string &procid)
{
    auto it = gui_of(procid);
    if (it == guis_.end())
        return;
    guis_.erase(it);
}

// Started counts only from the tool we started while we wait for it; the other notices only
// from a recorded merge GUI. Anything else is handed back unread.
bool Weavediff_tv::take_notice(Tv_message *m, const std::string &op)
{
    const std::string from = sender_of(m);
    if (op == tv_op_started) {
        if (starting_pid_ <= 0 || guis_.size() >= max_weavediffs ||
            !wsk_pid_descends_from(tv_message_sender_pid(m), starting_pid_))
            return false;
        // The sender may be a descendant of the process we started; the pid recorded is the one we
        // started, because the child watch reports that one.
        guis_.push_back({from, starting_pid_});
        starting_pid_ = 0;
        if (started_cb)
            started_cb(m);
        return true;
    }
    auto it = gui_of(from);
    if (it == guis_.end())
        return false;
    if (op == tv_op_loaded) {
        // The GUI that loaded becomes the current one and the others keep their order: with A, B,
        // C a Loaded from A gives B, C, A. The conversion is there because std::rotate needs a
        // mutable iterator.
        auto current = guis_.begin() + (it - guis_.cbegin());
        std::rotate(current, current + 1, guis_.end());
        if (loaded_cb) {
            get_loaded_args(m);
            loaded_cb(m);
        }
    } else if (op == tv_op_saved) {
        if (saved_cb) {
            get_saved_args(m);
            saved_cb(m);
        }
    } else if (op == tv_op_quitted) {
        // Forgotten before the process has been reaped, so ended() finds no record later and does
        // not run ended_cb.
        forget(from);
        if (quitted_cb) {
            get_quitted_args(m);
            quitted_cb(m);
        }
    } else {
        return false;
    }
    return true;
}

void Weavediff_tv::receive_tv_message(XtPointer, int *, XtInputId *id)
{
    Weavediff_tv *c = get_wd_tv();
    Tv_message *m = tv_message_receive();
    // A null message with status TV_OK leaves nothing to do. On an error the input is removed,
    // since a closed descriptor stays readable and Xt would call back without end.
    if (!m) {
        if (tv_pointer_error(m) != TV_OK) {
            // The broker is gone.
            XtRemoveInput(*id);
            if (c)
                c->connected_ = false;
        }
        return;
    }
    Tv_string op(tv_message_op(m));
    // Replies to our requests have been seen by their callbacks.
    const bool reply = tv_message_class(m) == TV_REQUEST && tv_message_state(m) != TV_SENT;
    // Rejects what nobody here takes: requests from others, notices of unknown operations or from
    // GUIs not recorded, and notices that arrive while there is no client.
    if (op && !reply && !(c && tv_message_class(m) == TV_NOTICE && c->take_notice(m, op.get())))
        tv_message_reject(m);
    // This also ends a request that send_with kept for its reply.
    tv_message_destroy(m);
}
