// The ferryout pane's runner: the checks of the ferryout form, the program and its output,
// and, when the parent's changes block it, the ferryin it names, run in the ferryin pane.
#pragma once
#include <memory>

#include "ks_trans_runner.h"
#include "wsk_workspace.h"

class Wsk_gui_ferryout : public Ks_trans_runner {
public:
    explicit Wsk_gui_ferryout(trans_shell_c &shell);
    bool process() override;

private:
    bool verify_child_ws();
    bool verify_parent_ws();
    bool verify_comment();
    void line(const std::string &text) override;
    void cleanup() override;
    // The follow-up ferryin of LINE, if it is the one this run needs; false (nothing run) else.
    bool followup_request(Ks_ferryin_request &request) const;
    // Asks whether to run the ferryin now.
    bool confirm_ib_prompt();

    Ks_ferryin_request request_;
    std::unique_ptr<Wsk_workspace> child_ws_, parent_ws_;
    bool auto_ferryin_ = false, blocked_ = false, expect_ferryin_cmd_ = false, ferryin_cmd_too_long_ = false;
    std::string ferryin_cmd_;
    Ks_trans_counts counts_;
};
