// keystowtool's side of the merge tool on the session bus: starting the tool, the Load of the
// resolve pane's current file, the other requests, and the notices, each taken only from the
// peer it may come from.
#pragma once
#include <string>
#include <sys/types.h>

#include "tv.h"

class Wsk_resolve;

class Ks_merge_link {
public:
    // This program's procid, given to the tool it starts.
    void set_procid(const std::string &procid) { my_procid = procid; }
    // A Load is outstanding: no second one is sent.
    bool load_outstanding() const { return send_load_message; }
    // The Load of the resolve pane's current file: now, or once a tool started for it says
    // Started.
    void rt_send_load_msg();
    // The left footer of the tool showing the file (nothing without one).
    void footer(const char *text, int flag);
    void unload();
    // Quit to a tool this program started.
    void quit();
    // One message the program received (the Tgi patterns had it first). Destroys it.
    void receive(Tv_message *m);

private:
    void rt_start_weavediff();
    // The watch's report of the end of the tool this program started: one that ends without
    // saying Quitted is forgotten, and reported when a Load waited for it.
    void tool_ended(pid_t pid);
    // A tool that said Quitted, or that can no longer be reached, is forgotten.
    void forget_tool();
    // The merge of the current file is over (or never began): the footer is cleared, no Load
    // is outstanding, and the pane's copies go.
    void merge_ended();
    // The peer a Loaded, Saved or Quitted may come from.
    bool from_tool(Tv_message *m) const;
    static Tv_callback_action load_msg_callback(Tv_message *m, Tv_pattern *);

    std::string my_procid, wd_procid;
    // The tool this program started, 0 when none is followed.
    pid_t tool_pid = 0;
    bool started_weavediff = false, weavediff_running = false, send_load_message = false, was_load = false,
         weavediff_exited_ok = false;
    // The tool started has not said Started yet.
    bool awaiting_start = false;
};

// The one link of the program.
Ks_merge_link &ks_merge_link();
