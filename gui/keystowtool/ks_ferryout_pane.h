// The ferryout pane's runner: the checks of the ferryout form, the program and its output,
// and, when the parent's changes block it, the ferryin it names, run in the ferryin pane.
#pragma once
#include <memory>

#include "ks_trans_runner.h"
#include "wsk_workspace.h"

class Wsk_gui_ferryout : public Wsk_gui_trans {
public:
    explicit Wsk_gui_ferryout(trans_shell_c &shell);

private:
    void get_options() override;
    bool verify_child_ws() override;
    bool verify_parent_ws() override;
    bool verify_comment() override;
    bool build_cmd() override;
    void process_line(const std::string &text) override;
    void cleanup() override;
    // The follow-up ferryin of ferryin_cmd, if it is the one this run needs; false (nothing
    // run) else.
    bool followup_request(Ks_ferryin_request &followup) const;
    // Asks whether to run the ferryin now.
    bool confirm_ib_prompt();

    std::unique_ptr<Wsk_workspace> child_ws, parent_ws;
    bool blocked = false, auto_ferryin = false, expect_ferryin_cmd = false, ferryin_cmd_too_long = false;
    std::string ferryin_cmd;
};
