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

    Widget form, widget6, trans_undo_dir, trans_undo_preview, trans_undo_quiet, trans_undo_undo;
};

class Wsk_gui_undo : public Ks_trans_runner {
public:
    explicit Wsk_gui_undo(trans_shell_c &shell);
    bool process() override;

private:
    bool verify_ws();
    void line(const std::string &text) override;
    void update_statistics_footer();
    void cleanup() override;

    std::unique_ptr<Wsk_workspace> ws_;
    std::string path_;
    bool preview_ = false, quiet_ = false;
    Ks_trans_counts counts_;
};
