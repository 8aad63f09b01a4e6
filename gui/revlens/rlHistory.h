// The history window of revlens: the delta graph of one file, the details of the selected
// delta or the textual history, and the commands on the selected deltas.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

#include "rlHistgraph.h"

class RL_checkin_obj;
class RevlensProps;
class Wsk_mgui_prompt_dialogs;

class RL_history_obj {
public:
    explicit RL_history_obj(Widget parent);
    ~RL_history_obj();
    RL_history_obj(const RL_history_obj &) = delete;
    RL_history_obj &operator=(const RL_history_obj &) = delete;

    void show();
    void hide();
    // Shows the history of PATH; false (the reason in the footer) when it cannot.
    bool load_file(const std::string &path);
    void reload_file();
    bool file_is_in_popup(const std::string &path) const;
    // Reads the shown file again after a command changed it.
    void update_graph();
    // The footer shows TEXT at once.
    void setHistoryFooter(const std::string &text);

    // The operations of the menus and the popup.
    void check_out_selected_deltas();
    void show_checkin();
    void check_in(Widget pressed);
    void diff_selected_deltas();
    void merge_selected_deltas();
    void view_contents();
    void view_diff_output();
    void select_default_delta();
    void show_entire_history();
    void show_per_delta_info();
    // Button states by the number of selected nodes: 0, 1, 2, and 3 for more.
    void activate_buttons(int state);
    // Sets a property of the graph's decorations and loads the file again.
    void set_decoration(int RevlensProps::*field, bool on);
    // The View menu's toggles and textual/per-delta items from the properties.
    void reset_view_menu();
    // A file's graph is on show.
    bool graph_shown() const;
    // The watch cursor on the base window and this window (ON), or the normal one.
    void busy(bool on);

    Widget shell, hist_form, history_dlg, fl_txt_fld, ftr, dlt_txt, hist_txt, hist_txt_win;
    Widget details_label, frame, vw_cas, ks_cas, use_wd_btn, view_diff_btn, vw_btn, sh_txt_hist_btn,
        sh_dlt_hist_btn, hd_br_cls_tgl, hd_sh_rm_dlt_tgl, hd_mk_um_tgl, ck_btn, ckin_btn, vw_pull, ks_pull,
        popup_menu;
    Widget sccs_id_value, h_owner_label_value, date_value, time_value, lines_insert_value, lines_del_value,
        lines_chng_value;

private:
    void build(Widget parent);
    void load_graph();
    void set_header();
    bool refuse(const std::string &text);
    void selection_changed();
    void gray_item(const char *label, bool gray, bool in_version_menu);
    // "Check Out" and "Check In..." of the popup and Version menus, "Merge branches..." of the
    // popup: gray (true) or active.
    void gray_co_menu_item(bool gray);
    void gray_ci_menu_item(bool gray);
    void gray_mb_menu_item(bool gray);
    void deltatree_create(Widget area, Widget horizontal_scrollbar, Widget vertical_scrollbar);
    void create_hist_menu(Widget area);
    void fill_in_SID_info(const std::string &sid);
    void fill_in_co_SID_info(const std::string &sid);
    void clear_SID_info();
    void scroll_to_SID_in_history(const std::string &sid);
    // The textual history pane shows the history command's output; the details pane shows the
    // last selected delta (history_per_sid_info set).
    friend void RL_history_load_entire_history(RL_history_obj &h);
    friend void RL_history_load_per_sid_info(RL_history_obj &h);
    friend RL_checkin_obj &get_history_checkin_popup();
    void activate_buttons_checkin_dialog(bool on);
    // False (the refusal in Command Output) unless every SID is one.
    bool sids_valid(const std::vector<Histgraph::Selected> &nodes);

    std::unique_ptr<Histgraph> graph_;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> error_dialog_, info_dialog_;
    std::unique_ptr<RL_checkin_obj> RL_History_Checkin;
};

// The window, made on first use.
RL_history_obj &get_history_popup();
// The window's Check In dialog (its OK and Apply check the selected pending edit in), made on
// first use.
RL_checkin_obj &get_history_checkin_popup();
// Ends the window (while the canvas library is whole).
void RL_history_destroy();
// The properties of the history changed: the window (when it exists) resets its View menu and
// shows its file again.
void RL_history_follow_props();
// The history window's busy state (ON), when the window exists.
void RL_history_busy(bool on);
// The history window exists and shows PATH.
bool RL_history_shows(const std::string &path);
// Makes the history window's buttons insensitive, as with nothing selected (when it exists).
void RL_history_deactivate_buttons();
// The history of the file selected in the base window.
void RL_history_bring_up();
// Refreshes the file's entry in the base window's list after a command changed it.
void refresh_list_entry(const std::string &path);
