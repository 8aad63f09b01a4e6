// The Options dialog of revlens ("Versioning: Options"), editing the properties object.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>

#include "mgui_dialogs.h"

class RevlensProps;

class RL_props_obj {
public:
    RL_props_obj(Widget parent, RevlensProps &props);
    RL_props_obj(const RL_props_obj &) = delete;
    RL_props_obj &operator=(const RL_props_obj &) = delete;

    void manage();
    void unmanage();
    // Widgets into the properties, raising the change flags of what changed.
    void apply_props();
    // Properties into the widgets.
    void reset_values();
    // The base window's error dialog, made on first use.
    Wsk_mgui_prompt_dialogs &error_dialog();

private:
    void build(Widget parent);
    void apply_listing_method();
    void apply_editor();
    void apply_dbl_click();
    void apply_graph_method();
    void apply_history_info();
    void apply_prs_cmd();
    void reset_listing_method();
    void reset_editor();
    void reset_dbl_click();
    void reset_graph_method();
    void reset_history_info();
    void reset_prs_cmd();
    RevlensProps &props_;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> error_;

public:
    Widget shell = nullptr, dialog_1 = nullptr;
    Widget rd_1_tg[3] = {}, rd_2_tgl_1 = nullptr, rd_2_tg_2 = nullptr, dbl_clk_tgl = nullptr;
    Widget tgl_btn_1 = nullptr, tgl_btn_2 = nullptr, rd_3_tg_1 = nullptr, rd_3_tg_2 = nullptr;
    Widget sccs_cmd_label = nullptr, sccs_cmd_text = nullptr, opt_edt_menu = nullptr, editor_text = nullptr;
    Widget editor_btn[5] = {};
};

// The one Options dialog, made on first use on the base window.
RL_props_obj &get_props_popup();
// Applies the dialog and redraws the windows whose properties changed.
void RL_props_apply();
// Applies the dialog (RL_props_apply), saves the file and sets the title.
void RL_props_set_default();
// The dialog shows the properties again; the title follows them.
void RL_props_reset();
