/*
 * Shows one scanned directory as a grid of icons and turns clicks on them into commands.
 * load_dir_in_display clears the grid, adds a Filenode for each entry that file_belongs_in_list
 * accepts, and calls layout_display to sort the names and assign the cells. An icon carries its
 * Filenode as key data and the canvas carries its Filelist, so callbacks that receive just an icon
 * or a canvas can find both. update_node picks an icon's double-click procedure, which leads to
 * file_double_clicked, or to load_selected_dir for a directory.
 */
#include "rlFileList.h"

#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libintl.h>
#include <unistd.h>

#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwList.h"
#include "mgui_paths.h"
#include "mgui_util.h"
#include "props.h"
#include "rlBaseWin.h"
#include "rlCheckinNew.h"
#include "rlCommands.h"
#include "rlHistory.h"
#include "rlLayout.h"
#include "rlUtil.h"

namespace {
constexpr int column_gap = 20;
constexpr int row_gap = 1;
constexpr int filenode_key = 2222;

// "/src/main.c" gives "main.c"; a path without a slash comes back whole.
std::string last_component(const std::string &path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The cast is unchecked, so nothing but a Filenode may be stored under this key. Callers test for
// null.
Filenode *filenode_of(GwRectobj *object) { return static_cast<Filenode *>(object->getKeyData(filenode_key)); }

int dir_dbl_click_proc(GwRectobj *object, XEvent *)
{
    load_selected_dir(object);
    return 1;
}

constexpr int filelist_key = 2223;

using Dbl_click_proc = int (*)(GwRectobj *, XEvent *);

// A file's double click hands ACTION to the list that shows the icon.
template <Dbl_click_action action> int run_dbl_click(GwRectobj *object, XEvent *)
{
    if (auto *list = static_cast<Filelist *>(object->canvasContext->canvas->getKeyData(filelist_key)))
        list->file_double_clicked(action);
    return 1;
}
// The double-click procedure receives no client data, so each action needs a function of its own,
// made from the template.
constexpr Dbl_click_proc dbl_click_co_proc = run_dbl_click<Dbl_click_action::check_out>;
constexpr Dbl_click_proc dbl_click_ci_proc = run_dbl_click<Dbl_click_action::check_in>;
constexpr Dbl_click_proc dbl_click_not_under_proc = run_dbl_click<Dbl_click_action::check_in_new>;
constexpr Dbl_click_proc dbl_click_history_proc = run_dbl_click<Dbl_click_action::history>;

Dbl_click_proc dbl_click_proc(Dbl_click_action action)
{
    switch (action) {
    case Dbl_click_action::load_dir: return dir_dbl_click_proc;
    case Dbl_click_action::check_out: return dbl_click_co_proc;
    case Dbl_click_action::check_in: return dbl_click_ci_proc;
    case Dbl_click_action::check_in_new: return dbl_click_not_under_proc;
    default: return dbl_click_history_proc;
    }
}

// Runs as the destructor of the icon's key data: deleting an icon deletes its Filenode, and no
// other code here may do so.
void deleteFileNode(void *node) { delete static_cast<Filenode *>(node); }
}  // namespace

void load_selected_dir(GwRectobj *object)
{
    Filenode *node = filenode_of(object);
    if (!node)
        return;
    const std::string path = node->path();  // the icon goes with the display
    object->canvasContext->canvas->clearSelection(nullptr);
    load_dir_in_filelist(path);
}

Filenode::Filenode(GwRectobj *tile, const Stfile &entry) : path_(entry.path), is_dir_(entry.is_dir)
{
    filenode_create(tile, entry);
}

void Filenode::filenode_create(GwRectobj *tile, const Stfile &entry)
{
    const State_images &img = image_init(entry_state(entry), tile->getCanvas()->getDrawingArea());
    icon_ = new GwDrawIcon(tile, img.normal, img.hilite, last_component(path_).c_str());
    {
        GwSetBracket b(icon_);
        icon_->setLayout(1);
    }
    // Also installs the double-click procedure, which the construction above does not set; icon_
    // must exist by now.
    update_node(entry);
    icon_->addKeyData(filenode_key, this, deleteFileNode);
}

void Filenode::update_node(const Stfile &entry)
{
    is_dir_ = entry.is_dir;
    const Entry_state state = entry_state(entry);
    const State_images &img = image_init(state, icon_->getCanvas()->getDrawingArea());
    icon_->setImage(img.normal);
    icon_->setHiliteImage(img.hilite);
    // The mode is read now: a change of it counts from the next rebuild of the list.
    icon_->dblClickProc = dbl_click_proc(dbl_click_action(state, get_props().dbl_click));
}

// Opens the s-file afresh at each call instead of using the scan, so the answer can differ from
// the image on show until update_node runs.
bool Filenode::is_checked_out() const { return !is_dir_ && Sfile(path_, Sfile::read_history).pfile_present(); }

bool Filenode::is_checked_in() const { return !is_dir_ && !Sfile(path_, Sfile::read_history).pfile_present(); }

// The normal and highlighted images of one state, made once for the process.
const State_images &image_init(Entry_state state, Widget w)
{
    static State_images lentout, regular, directory;
    static bool made = false;
    // The first caller's widget supplies the screen for the images; W is ignored from then on. The
    // references returned stay valid for the life of the process.
    if (!made) {
        made = true;
        Pixel black = BlackPixelOfScreen(XtScreen(w));
        auto make = [&](State_images &i, const char *file) {
            i.normal = wsk_XPM2Pixmap(file, w);
            i.hilite = wsk_XPM2Pixmap(file, w, black);
        };
        make(lentout, "file_lentout.xpm");
        make(regular, "file_regular.xpm");
        make(directory, "file_directory.xpm");
    }
    switch (state) {
    case Entry_state::directory: return directory;
    case Entry_state::checked_out: return lentout;
    // A file not under SCCS shares the image of a checked-in one.
    default: return regular;
    }
}

Filelist::Filelist(Widget drawing_area, Widget main_window, Widget vertical_scrollbar)
    : main_window_(main_window)
{
    array_graph_init(drawing_area, nullptr, vertical_scrollbar, 0, row_gap);
    XtAddEventHandler(main_window_, StructureNotifyMask, False, filelistShellResizeEventHandler, this);
    // The null destructor leaves the list's ownership alone: the canvas merely points to it.
    // Callbacks cast this pointer back to Filelist, so it must be stored as one.
    canvas()->addKeyData(filelist_key, this, nullptr);
    canvas()->selectionCallback = [](GwCanvas *canvas, GwListNode *) {
        if (auto *list = static_cast<Filelist *>(canvas->getKeyData(filelist_key)))
            list->selection_changed();
    };
}

void Filelist::selection_changed() { get_basewin().update_commands_menu(); }

void Filelist::file_double_clicked(Dbl_click_action action)
{
    switch (action) {
    case Dbl_click_action::check_out: RL_basewin_checkout_files(false); break;
    case Dbl_click_action::check_in: RL_basewin_check_in(); break;
    case Dbl_click_action::check_in_new: RL_checkinnew_do_check_in(); break;
    case Dbl_click_action::history: RL_history_bring_up(); break;
    // Directory icons get dir_dbl_click_proc and do not come through here.
    case Dbl_click_action::load_dir: break;
    }
}

std::vector<std::string> Filelist::selected_paths() const
{
    std::vector<std::string> paths;
    GwCanvas *c = canvas();
    // The canvas may have no selection list yet, and objects in it that are not marked selected or
    // have no Filenode are passed over.
    for (GwListNode *n = c->selectedList ? c->selectedList->getFirst() : nullptr; n; n = n->next) {
        auto *object = static_cast<GwRectobj *>(n->data);
        if (!object || !object->getSelected())
            continue;
        if (Filenode *node = filenode_of(object))
            paths.push_back(node->path());
    }
    return paths;
}

bool Filelist::select_path(const std::string &path)
{
    // The old selection is dropped before the search, so it is gone even when PATH is not found.
    canvas()->clearSelection(nullptr);
    Widget vscroll = vertical_scrollbar();
    for (auto &n : nodes()) {
        Filenode *f = filenode_of(n.node);
        if (!f || f->path() != path)
            continue;
        {
            GwRepaintDelay delay(canvas());
            n.node->setSelected(1);
        }
        // An icon without a row has not been placed in the grid, so there is no position to scroll
        // to.
        if (vscroll && tile()->getRow(n.node) >= 0) {
            int value = 0, slider = 0, increment = 0, page = 0, maximum = 0;
            XmScrollBarGetValues(vscroll, &value, &slider, &increment, &page);
            XtVaGetValues(vscroll, XmNmaximum, &maximum, nullptr);
            const int y = n.node->getY();
            // Scrolls only when the icon is not wholly in view, and stops at maximum - slider, the
            // highest value the bar accepts. With value 0, slider 200 and maximum 500, an icon at
            // y 450 of height 20 ends at 470, beyond 200, so the bar moves to min(450, 300) = 300.
            // The final True makes the bar run its callbacks.
            if (y < value || y + n.node->getHeight() > value + slider)
                XmScrollBarSetValues(vscroll, std::max(0, std::min(y, maximum - slider)), slider, increment, page,
                                     True);
        }
        return true;
    }
    return false;
}

int Filelist::selected_count() const { return static_cast<int>(selected_paths().size()); }

void Filelist::update_file(const Stfile &entry)
{
    // The listing method is not applied again here: a file just checked out stays in a list of
    // checked-in files until the directory is next loaded.
    for (auto &n : nodes())
        if (Filenode *f = filenode_of(n.node); f && f->path() == entry.path)
            f->update_node(entry);
}

// The pointers belong to the icons and dangle once the list is reloaded or the file removed; use
// selected_paths() to keep something across that.
std::vector<Filenode *> Filelist::selected_nodes() const
{
    std::vector<Filenode *> out;
    GwCanvas *c = canvas();
    for (GwListNode *n = c->selectedList ? c->selectedList->getFirst() : nullptr; n; n = n->next) {
        auto *object = static_cast<GwRectobj *>(n->data);
        if (object && object->getSelected())
            if (Filenode *node = filenode_of(object))
                out.push_back(node);
    }
    return out;
}

void Filelist::remove_file(const std::string &path)
{
    auto &list = nodes();
    auto it = std::find_if(list.begin(), list.end(), [&](const Array_data &n) {
        const Filenode *f = filenode_of(n.node);
        return f && std::strcoll(f->path().c_str(), path.c_str()) == 0;
    });
    if (it == list.end())
        return;
    // Must come before the delete, or the canvas's selection could still refer to the icon.
    // Deleting the icon frees its Filenode too, so the iterator's node may not be used afterwards.
    canvas()->clearSelection(nullptr);
    delete it->node;
    list.erase(it);
}

void set_menu_item_gray(Widget menu, const char *label, bool gray)
{
    // The item is found by its visible text, so LABEL must be translated exactly as it was when
    // the menu was built. A null menu or an unknown label is ignored, which lets the gray
    // functions run before createMenu.
    Widget item = menu ? Wsk_mgui_util::get_menu_item_widget(menu, label) : nullptr;
    if (!item)
        return;
    if (gray)
        Wsk_mgui_util::gray_out_widget(item);
    else
        Wsk_mgui_util::ungray_out_widget(item);
}

namespace {
struct Popup_item {
    const char *name, *label;
    void (*run)();
};
// The button callbacks keep pointers to these entries, so the table must outlive the menu; static
// storage ensures that.
const Popup_item popup_items[] = {
    {"pop_checkout_btn", checkout_label, [] { RL_basewin_checkout_files(false); }},
    {"pop_checkout_edit_btn", checkout_edit_label, [] { RL_basewin_checkout_files(true); }},
    {"pop_checkin_btn", checkin_label, RL_basewin_show_checkin_popup},
    {"pop_checkin_new_btn", checkin_new_label, RL_checkinnew_bring_up},
    {"pop_uncheckout_btn", uncheckout_label, RL_basewin_uncheckout},
    {"pop_edit_btn", edit_label, RL_basewin_edit_file},
    {"pop_diffs_btn", diffs_label, RL_basewin_latest_diffs},
};

void basewinPopupMenuCallback(Widget, XtPointer item, XtPointer) { static_cast<const Popup_item *>(item)->run(); }
}  // namespace

Widget Filelist::createMenu(Widget parent)
{
    popup_ = XmCreatePopupMenu(parent, const_cast<char *>("popup_menu"), nullptr, 0);
    for (const Popup_item &i : popup_items) {
        Widget b = XtVaCreateManagedWidget(i.name, xmPushButtonWidgetClass, popup_, nullptr);
        XmString s = XmStringCreateLocalized(const_cast<char *>(dgettext("revlens", i.label)));
        XtVaSetValues(b, XmNlabelString, s, nullptr);
        XmStringFree(s);
        XtAddCallback(b, XmNactivateCallback, basewinPopupMenuCallback, const_cast<Popup_item *>(&i));
    }
    set_popup(popup_);
    return popup_;
}

void Filelist::gray_co_popup_menu_item(bool gray)
{
    for (const char *label : {checkout_label, checkout_edit_label})
        set_menu_item_gray(popup_, dgettext("revlens", label), gray);
}

void Filelist::gray_ci_popup_menu_item(bool gray)
{
    for (const char *label : {checkin_label, uncheckout_label})
        set_menu_item_gray(popup_, dgettext("revlens", label), gray);
}

void Filelist::set_popup(Widget popup)
{
    XtAddEventHandler(drawing_area(), ButtonPressMask, False, popup_handler, popup);
}

void Filelist::popup_handler(Widget, XtPointer popup, XEvent *event, Boolean *)
{
    if (event->xbutton.button != Button3)
        return;
    // Positioned at the event's root coordinates before managing, because managing is what posts
    // the menu.
    XmMenuPosition(static_cast<Widget>(popup), &event->xbutton);
    XtManageChild(static_cast<Widget>(popup));
}

bool Filelist::file_belongs_in_list(const Stfile &entry) const
{
    const std::string name = last_component(entry.path);
    // Applies to the name alone, before the state is looked at, so a plain file called SCCS is
    // hidden as well.
    if (name == "SCCS" || name == ".")
        return false;
    const Entry_state s = entry_state(entry);
    // Directories pass under every listing method, so the user can always move on through them.
    if (s == Entry_state::directory)
        return true;
    switch (get_props().list_method) {
    case List_method::checked_out: return s == Entry_state::checked_out;
    case List_method::checked_in: return s == Entry_state::checked_in;
    // Shows checked-in and checked-out files together; files not under SCCS are left out under all
    // methods.
    default: return s != Entry_state::not_under_sccs;
    }
}

void Filelist::add_file(const Stfile &entry)
{
    auto *node = new Filenode(tile(), entry);  // the icon owns it
    // The name given here is the key layout_display sorts by.
    add_node(node->icon(), last_component(entry.path));
}

void Filelist::load_dir_in_display(Stfile *dir)
{
    // Returns before the freeze, so freeze and thaw stay paired, and leaves current_ as it was.
    if (!dir) {
        display_no_dir_msg();
        return;
    }
    freeze_display();
    clear_display();
    // The process follows the directory on show; the list shows the scan whatever chdir says.
    set_cwd(dir->path);
    // Borrowed, not owned: drop_current() has to be called before the scan is destroyed, or
    // update_list() would read freed entries.
    current_ = dir;
    for (const auto &e : dir->entries)
        if (file_belongs_in_list(*e))
            add_file(*e);
    layout_display();
    thaw_display();
}

void Filelist::layout_display()
{
    auto &list = nodes();
    // strcoll follows the locale's collation, so the order can differ from plain byte order.
    std::sort(list.begin(), list.end(),
              [](const Array_data &a, const Array_data &b) { return std::strcoll(a.name.c_str(), b.name.c_str()) < 0; });
    used_columns = used_rows = 0;
    // An empty list has its sizes set to zero and skips the column computation.
    if (list.empty()) {
        set_array_size(0, 0);
        set_shell_size(0, 0);
        return;
    }
    // Xt writes a Dimension for XmNwidth, so the variable must have that type; it stays 0 when
    // there is no scrollbar.
    Dimension scrollbar = 0;
    if (Widget vscroll = vertical_scrollbar())
        XtVaGetValues(vscroll, XmNwidth, &scrollbar, nullptr);
    const int columns = filelist_columns(column_gap, widest(), fixed_width(), scrollbar);
    const auto cells = fill_by_columns(static_cast<int>(list.size()), columns);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].set_col(cells[i].column);
        list[i].set_row(cells[i].row);
        // Cells count from 0 and the sizes from 1: a last cell in column 2, row 4 gives at least 3
        // columns and 5 rows.
        used_columns = std::max(used_columns, cells[i].column + 1);
        used_rows = std::max(used_rows, cells[i].row + 1);
    }
    set_array_size(used_columns, used_rows);
    assign_coor();
}

void Filelist::filelistShellResizeEventHandler(Widget, XtPointer self, XEvent *event, Boolean *)
{
    // StructureNotifyMask also delivers map, unmap and destroy events, for which xconfigure holds
    // no valid data.
    if (event->type != ConfigureNotify)
        return;
    static int last_width = 0, last_height = 0;
    const int width = event->xconfigure.width, height = event->xconfigure.height;
    // Moving a window also sends ConfigureNotify; with the size unchanged there is nothing to lay
    // out again.
    if (width == last_width && height == last_height)
        return;
    last_width = width;
    last_height = height;
    auto *list = static_cast<Filelist *>(self);
    list->freeze_display();
    // Set before the layout, which works out its columns from fixed_width().
    list->set_fixed_size(width, height);
    list->layout_display();
    list->thaw_display();
}
