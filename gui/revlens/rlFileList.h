// The file list that shows one loaded directory as a grid of icons on the base window's canvas.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "rlArrayGraph.h"
#include "rlEntryState.h"
#include "rlLoadedDirs.h"

class GwDrawIcon;
class GwRectobj;

// The normal and highlighted image of a state, made once for the process.
struct State_images {
    Pixmap normal = 0, hilite = 0;
};
const State_images &image_init(Entry_state state, Widget w);

// The icon of one entry of a file list; the icon owns it.
class Filenode {
public:
    Filenode(GwRectobj *tile, const Stfile &entry);
    GwDrawIcon *icon() const { return icon_; }
    const std::string &path() const { return path_; }
    // The images and the double click of ENTRY's state now.
    void update_node(const Stfile &entry);
    // The state the s-file and p-file give now; a directory is neither, a file not under SCCS
    // counts as checked in.
    bool is_checked_out() const;
    bool is_checked_in() const;

private:
    void filenode_create(GwRectobj *tile, const Stfile &entry);

    std::string path_;
    bool is_dir_;
    GwDrawIcon *icon_ = nullptr;
};

// Makes the item of MENU labelled LABEL (translated) insensitive (GRAY) or sensitive.
void set_menu_item_gray(Widget menu, const char *label, bool gray);

// Loads the directory a node of a file list shows.
void load_selected_dir(GwRectobj *node);

class Filelist : public Array_graph {
public:
    Filelist(Widget drawing_area, Widget main_window, Widget vertical_scrollbar);
    void load_dir_in_display(Stfile *dir);
    void update_list() { load_dir_in_display(current_); }
    Stfile *current() const { return current_; }
    // The list shows no directory (its scan is about to go).
    void drop_current() { current_ = nullptr; }
    // Fills the visible width column by column, names in collation order.
    void layout_display() override;
    // The base window's list: directories and the files the listing method shows.
    virtual bool file_belongs_in_list(const Stfile &entry) const;
    // The paths of the selected icons in selection order.
    std::vector<std::string> selected_paths() const;
    int selected_count() const;
    std::vector<Filenode *> selected_nodes() const;
    // Drops the icon of PATH from the list (the layout is left as it is).
    void remove_file(const std::string &path);
    // Shows ENTRY's icon again for its current state.
    void update_file(const Stfile &entry);
    // The list's popup menu of file commands on PARENT, posted by the third button.
    Widget createMenu(Widget parent) override;
    // The popup's "Check Out" and "Check Out and Edit", or "Check In..." and "Uncheckout":
    // insensitive (GRAY) or sensitive.
    void gray_co_popup_menu_item(bool gray);
    void gray_ci_popup_menu_item(bool gray);
    // POPUP is posted by the third button on the list.
    void set_popup(Widget popup);
    // Selects the icon of PATH alone and scrolls it into view; false when the list has none.
    bool select_path(const std::string &path);

    // The selection changed (the base window's menus follow it).
    virtual void selection_changed();
    // A double click on a file's icon: ACTION is what its entry's state and the double-click
    // mode chose when the icon was built or last updated.
    virtual void file_double_clicked(Dbl_click_action action);

private:
    void add_file(const Stfile &entry);
    static void filelistShellResizeEventHandler(Widget, XtPointer self, XEvent *event, Boolean *);
    static void popup_handler(Widget, XtPointer popup, XEvent *event, Boolean *);

    Widget main_window_;
    Widget popup_ = nullptr;
    Stfile *current_ = nullptr;
};
