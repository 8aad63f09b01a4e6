// The ferryin pane's runner: the checks of the ferryin form's fields, the program and its
// output; also the ferryin that a blocked ferryout asks for.
#pragma once
#include <memory>

#include "ks_trans_runner.h"
#include "wsk_workspace.h"

class Wsk_gui_ferryin : public Ks_trans_runner {
public:
    explicit Wsk_gui_ferryin(trans_shell_c &shell);
    bool process() override;
    // REQUEST (program, child, parent, files) shown in the form as Ferryin Update and run as
    // it is, without reading the form's options.
    bool run_followup(const Ks_ferryin_request &request);

private:
    bool verify_child_ws();
    bool verify_parent_ws();
    bool start(const Ks_ferryin_request &request);
    void line(const std::string &text) override;
    void cleanup() override;

    Ks_ferryin_request request_;
    std::unique_ptr<Wsk_workspace> child_ws_, parent_ws_;
    bool create_child_ = false, conflicts_created_ = false;
    Ks_trans_counts counts_;
};
