// The ferryin pane's runner: the checks of the ferryin form's fields, the program and its
// output; also the ferryin that a blocked ferryout asks for.
#pragma once
#include <memory>

#include "ks_trans_runner.h"
#include "wsk_workspace.h"

class Wsk_gui_ferryin : public Wsk_gui_trans {
public:
    explicit Wsk_gui_ferryin(trans_shell_c &shell);
    // REQUEST (program, child, parent, files) shown in the form as Ferryin Update and run as
    // it is, without reading the form's options.
    bool run_followup(const Ks_ferryin_request &request);

private:
    void get_options() override;
    bool verify_child_ws() override;
    bool verify_parent_ws() override;
    bool build_cmd() override;
    // The form filled from REQUEST: workspaces, the toggles of its flags, its files.
    bool setup_panel(const Ks_ferryin_request &request);
    void process_line(const std::string &text) override;
    void cleanup() override;

    std::unique_ptr<Wsk_workspace> child_ws, parent_ws;
    bool conflicts_created = false, create_child = false;
    // The To field of a create run.
    std::string new_child_path;
};
