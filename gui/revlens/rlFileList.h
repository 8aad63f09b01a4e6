// The file list that shows one loaded directory as a grid of icons on the base window's canvas.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "rlEntryState.h"
#include "rlLoadedDirs.h"

class GwArrayTile;
class GwCanvas;
class GwDrawIcon;
class GwRectobj;



// The normal and highlighted image of a state, made once for the process.
struct State_images {
    Pixmap normal = 0, hilite = 0;
};
const State_images &images_for(Entry_state state, Widget w);

class Filelist {
public:
    Filelist(Widget drawing_area, Widget main_window, Widget vertical_scrollbar);
    virtual ~Filelist();
    Filelist(const Filelist &) = delete;
    Filelist &operator=(const Filelist &) = delete;

    void clear_display();
    void load_dir_in_display(Stfile *dir);
    void update_list() { load_dir_in_display(current_); }
    Stfile *current() const { return current_; }
    // The list shows no directory (its scan is about to go).
    void drop_current() { current_ = nullptr; }
    void layout_display();
    // The grid's width (the visible width of the list), kept from the last resize.
    void set_fixed_size(int width, int height);
    // The base window's list: directories and the files the listing method shows.
    virtual bool file_belongs_in_list(const Stfile &entry) const;
    // The paths of the selected icons in selection order.
    std::vector<std::string> selected_paths() const;
    int selected_count() const;
    // Shows ENTRY's icon again for its current state.
    void update_file(const Stfile &entry);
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
    // The images and the double click of ENTRY's state on ICON.
    void set_state(GwDrawIcon *icon, const Stfile &entry);
    void size_canvas(int columns, int rows);
    static void resize_handler(Widget, XtPointer self, XEvent *event, Boolean *);
    static void popup_handler(Widget, XtPointer popup, XEvent *event, Boolean *);

    struct Node {
        std::string name;
        GwDrawIcon *icon;
    };
    Widget area_, main_window_, vscroll_;
    GwCanvas *canvas_;
    GwArrayTile *tile_;
    std::vector<Node> nodes_;
    int widest_ = 0, tallest_ = 0;
    int fixed_width_, fixed_height_;
    Stfile *current_ = nullptr;
};
