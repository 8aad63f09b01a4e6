// The Transactions window's undo form and its runner: ws_rewind on one workspace, its removes
// and restores counted, the workspace's node redrawn at the end.
#pragma once
#include <Xm/Xm.h>
#include <memory>

#include "ks_trans_runner.h"
#include "wsk_workspace.h"

class trans_shell_c;

class trans_undo_form_c {
public:
    explicit trans_undo_form_c(Widget parent);
    // The Undo category's set-up from the canvas's selection.
    void setup(trans_shell_c &shell);
    // What a run grays.
    Widget panel() const { return widget6; }

    Widget form, widget6, trans_undo_dir, trans_undo_preview, trans_undo_quiet, trans_undo_undo, trans_undo_output;
};

class Wsk_gui_undo : public Wsk_gui_trans {
public:
    explicit Wsk_gui_undo(trans_shell_c &shell);
private:
    void get_options() override;
    bool verify_ws();
    bool verify_all() override { return verify_ws(); }
    bool build_cmd() override;
    void update_statistics_footer() override;
    void cleanup() override;

    std::unique_ptr<Wsk_workspace> child_ws;
};
