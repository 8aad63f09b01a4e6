// The client side of the merge GUI weavediff on the session bus: starting the tool, the
// requests that load files into it and drive it, its notices, and the texts of its replies.
#pragma once
#include <X11/Intrinsic.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tv.h"

using Wd_name = std::optional<std::string>;  // a string argument; none is a null string

// What the default reply callbacks make of a reply: a text for the error or the success report
// callback, or nothing when the reply's state is neither handled nor failed.
struct Wd_reply_report {
    enum Kind { ignored, success, error } kind = ignored;
    std::string text;
};
Wd_reply_report wd_load_reply(Tv_state state, int status);
Wd_reply_report wd_unload_reply(Tv_state state, int status);
Wd_reply_report wd_save_reply(Tv_state state, int status);
Wd_reply_report wd_quit_reply(Tv_state state, int status);

// The default reply callbacks of Load, Unload, Save and Quit: the reply's text to the current
// client's error or success report callback. The bus goes on with the message.
Tv_callback_action def_load_callback(Tv_message *m, Tv_pattern *p);
Tv_callback_action def_unload_callback(Tv_message *m, Tv_pattern *p);
Tv_callback_action def_save_callback(Tv_message *m, Tv_pattern *p);
Tv_callback_action def_quit_callback(Tv_message *m, Tv_pattern *p);

// PATH with "$GLASSHALLHOME/bin" added (when both are set and it is missing).
void set_tv_path();

class Weavediff_tv {
public:
    using Observer = void (*)(Tv_message *m);
    using Report = void (*)(const char *text, Tv_message *m);
    // A merge GUI this client started ended without saying Quitted; ANNOUNCED is false when it
    // ended before its Started.
    using Ended = void (*)(pid_t pid, bool announced);
    static constexpr int max_weavediffs = 10;

    // Opens the bus connection and becomes the current client.
    explicit Weavediff_tv(XtAppContext app);
    Weavediff_tv(const Weavediff_tv &) = delete;
    Weavediff_tv &operator=(const Weavediff_tv &) = delete;
    ~Weavediff_tv();

    // 0, or the status of the failing step of opening the bus.
    int init_wd_tv();
    bool connected() const { return connected_; }
    int open_status() const { return open_status_; }

    // Starts weavediff (in DIR when given); 0 when started, 1 when not. It answers with Started;
    // it is reaped in the Xt loop when it ends (then `ended_cb` runs unless it said Quitted).
    int start(const std::string &dir = "");
    // True while the current merge GUI's process runs or, with none recorded, while the one
    // started last runs and has not announced itself yet. One that ended is forgotten when the
    // watch reaps it.
    bool gui_alive() const;
    bool starting() const { return starting_pid_ > 0; }
    bool recorded() const { return !guis_.empty(); }
    const std::string &current_procid() const;

    // The requests; each returns 0 or the bus status of its first failing step. Those to the
    // current merge GUI send nothing (and return 0) while none is recorded, but for Version
    // and the footer. Load goes to the current merge GUI when one is recorded and force load
    // is set, else to whichever process handles it.
    int load();
    int unload(int force);
    int save(const Wd_name &output);
    int quit(int force);
    int version(Tv_message_callback cb);
    int set_footer(const char *text);
    // Set_LFtr to PROCID with the text and FLAG.
    static int send_footer(const std::string &procid, const char *text, int flag);

    void set_scale_option(std::string &out) const;
    // "-r" when the request is read-only, else nothing.
    void set_ro_option(std::string &out) const;
    // Writes the client's fields to PATH for debugging; false when it cannot be written.
    bool print(const std::string &path) const;

    // The request fields of Load and Load_RO, in the order of its arguments.
    struct Request {
        int force_load = 0, ignore_blanks = 0, read_only = 0;
        Wd_name ancestor, left_label, right_label, list_file, left, right, output, banner, bottom_label;
        int show_accept = 0, autosave = 0;
    } request;
    int scale = 12;
    std::string scale_name;

    // Observer callbacks, run after the notice was taken.
    Observer started_cb = nullptr, loaded_cb = nullptr, saved_cb = nullptr, quitted_cb = nullptr;
    Ended ended_cb = nullptr;
    Report error_cb = nullptr, success_cb = nullptr;  // the success callback does nothing when none

    // What the latest Loaded, Saved or Quitted notice reported (taken when its observer is set).
    struct Reported {
        Wd_name ancestor, left, right, output, extra;
        int first = 0, second = 0;  // the two integers of Saved
    } reported;
    // Loaded: ancestor, left, right and output file.
    void get_loaded_args(Tv_message *m);
    // Saved: the four names, then the two integers.
    void get_saved_args(Tv_message *m);
    // Quitted: ancestor, the extra name, left, right and output file.
    void get_quitted_args(Tv_message *m);

    // The process the last start ran, and the one behind a recorded procid (0 when none).
    pid_t last_started() const { return last_pid_; }
    pid_t pid_of(const std::string &procid) const;
    // PID is the merge GUI being started or a recorded one.
    bool knows(pid_t pid) const;

    // The Xt input callback of the bus descriptor: one message each call.
    static void receive_tv_message(XtPointer, int *, XtInputId *);

private:
    struct Gui {
        std::string procid;
        pid_t pid;
    };
    std::vector<Gui>::const_iterator gui_of(const std::string &procid) const;
    int send_int(const char *op, int value, Tv_message_callback cb);
    bool take_notice(Tv_message *m, const std::string &op);
    void forget(const std::string &procid);
    // The watch's report of a merge GUI's end.
    void ended(pid_t pid);

    XtAppContext app_;
    bool connected_ = false;
    int open_status_ = 0;
    std::string procid_;
    std::vector<Gui> guis_;     // recorded merge GUIs, the current one last
    pid_t starting_pid_ = 0;  // started, not yet announced
    pid_t last_pid_ = 0;
    int force_unload_ = 0, force_quit_ = 0;  // as last sent
    Wd_name left_footer_;
};

// The current client (the one constructed last), or null; the receiver and the default
// callbacks act on it.
void set_wd_tv(Weavediff_tv *client);
Weavediff_tv *get_wd_tv();
