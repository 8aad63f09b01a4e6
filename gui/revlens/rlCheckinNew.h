// The Check In New dialog of revlens: the plain files of a directory that are not under SCCS
// yet, narrowed by a name pattern, put under SCCS with an initial comment.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

#include "rlFileList.h"

class Wsk_mgui_prompt_dialogs;

// The list of the dialog: plain files (no directories, no symbolic links) without an s-file
// whose base name matches the pattern.
class CiNewlist : public Filelist {
public:
    CiNewlist(Widget drawing_area, Widget scrolled_window, Widget vertical_scrollbar);
    void set_pattern(const std::string &pattern) { pattern_ = pattern; }
    bool file_belongs_in_list(const Stfile &entry) const override;
    void selection_changed() override;
    void file_double_clicked(Dbl_click_action action) override;

private:
    std::string pattern_ = "*";
};

class RL_checkinnew_obj {
public:
    explicit RL_checkinnew_obj(Widget parent, XtAppContext app);
    ~RL_checkinnew_obj();

    void show();
    bool shown() const;
    void busy(bool on);
    // As busy (ON); the text is not shown.
    void busy(bool on, const char *text);
    void activate_buttons(bool on);
    // Lists the registered directory PATH as it stands (the base window has just scanned it).
    void show_registered(const std::string &path);
    std::string dir_text() const;
    void set_pattern_text(const char *pattern);
    // Puts the selected files under SCCS.
    void do_check_in();

    Widget shell, chk_dlg, by_pattern_text, dir_text_fld, chk_canvas, chk_text, chk_in_btn, chknew_apply_btn;

private:
    friend bool RL_checkinnew_load_directory(const std::string &text);
    friend void RL_checkinnew_apply_pattern(const std::string &pattern);
    void build(Widget parent);
    // The list on chk_canvas, following the size of SCROLLED_WINDOW's visible area.
    void filelist_create(Widget scrolled_window);
    void show_dir(Stfile &dir);
    std::unique_ptr<CiNewlist> list_;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> error_dialog_, info_dialog_;
};

// The dialog scans the directory TEXT names anew, registers it with the loaded directories and
// lists it; false (after the error dialog) when it names no existing directory.
bool RL_checkinnew_load_directory(const std::string &text);
// The dialog's list keeps the files matching PATTERN, from its directory scanned anew.
void RL_checkinnew_apply_pattern(const std::string &pattern);
// Removes the dialog's comment up to the insertion cursor.
void RL_checkinnew_reset();
// Commands > Check In New...: the dialog on the base window's last loaded directory.
void RL_checkinnew_bring_up();
// The base window loaded PATH: a shown dialog lists it too.
void RL_checkinnew_follow(const std::string &path);
// Checks in, as new files, what is selected in the dialog's list.
void RL_checkinnew_do_check_in();
// Ends the dialog (while the canvas library is whole).
void RL_checkinnew_destroy();
