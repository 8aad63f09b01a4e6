#include "rlFileList.h"

#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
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

namespace {
constexpr int column_gap = 20;
constexpr int row_gap = 1;
constexpr int filenode_key = 2222;

std::string last_component(const std::string &path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int dir_dbl_click_proc(GwRectobj *object, XEvent *)
{
    auto *name = static_cast<std::string *>(object->getKeyData(filenode_key));
    if (name) {
        const std::string path = *name;  // the icon goes with the display
        object->canvasContext->canvas->clearSelection(nullptr);
        load_dir_in_filelist(path);
    }
    return 1;
}

constexpr int filelist_key = 2223;

template <Dbl_click_action action> int file_dbl_click_proc(GwRectobj *object, XEvent *)
{
    if (auto *list = static_cast<Filelist *>(object->canvasContext->canvas->getKeyData(filelist_key)))
        list->file_double_clicked(action);
    return 1;
}

using Dbl_click_proc = int (*)(GwRectobj *, XEvent *);

Dbl_click_proc dbl_click_proc(Dbl_click_action action)
{
    switch (action) {
    case Dbl_click_action::load_dir: return dir_dbl_click_proc;
    case Dbl_click_action::check_out: return file_dbl_click_proc<Dbl_click_action::check_out>;
    case Dbl_click_action::check_in: return file_dbl_click_proc<Dbl_click_action::check_in>;
    case Dbl_click_action::check_in_new: return file_dbl_click_proc<Dbl_click_action::check_in_new>;
    default: return file_dbl_click_proc<Dbl_click_action::history>;
    }
}
}  // namespace

// The normal and highlighted images of one state, made once for the process.
const State_images &images_for(Entry_state state, Widget w)
{
    static State_images lentout, regular, directory;
    static bool made = false;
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
    default: return regular;
    }
}

Filelist::Filelist(Widget drawing_area, Widget main_window, Widget vertical_scrollbar)
    : area_(drawing_area), main_window_(main_window), vscroll_(vertical_scrollbar)
{
    Dimension w = 0, h = 0;
    XtVaGetValues(area_, XmNwidth, &w, XmNheight, &h, nullptr);
    fixed_width_ = w;
    fixed_height_ = h;
    canvas_ = new GwCanvas(nullptr, area_);
    tile_ = new GwArrayTile(canvas_);
    GwSetBracket b(tile_);
    tile_->setAutoLayout(0);
    tile_->setAlign(3);
    tile_->setColumnGap(column_gap);
    tile_->setRowGap(row_gap);
    tile_->setX(3);
    tile_->setY(3);
    XtAddEventHandler(main_window_, StructureNotifyMask, False, resize_handler, this);
    canvas_->addKeyData(filelist_key, this, nullptr);
    canvas_->selectionCallback = [](GwCanvas *canvas, GwListNode *) {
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
    case Dbl_click_action::load_dir: break;
    }
}

std::vector<std::string> Filelist::selected_paths() const
{
    std::vector<std::string> paths;
    for (GwListNode *n = canvas_->selectedList ? canvas_->selectedList->getFirst() : nullptr; n; n = n->next) {
        auto *object = static_cast<GwRectobj *>(n->data);
        if (!object || !object->getSelected())
            continue;
        if (auto *path = static_cast<std::string *>(object->getKeyData(filenode_key)))
            paths.push_back(*path);
    }
    return paths;
}

bool Filelist::select_path(const std::string &path)
{
    canvas_->clearSelection(nullptr);
    for (auto &n : nodes_) {
        auto *p = static_cast<std::string *>(n.icon->getKeyData(filenode_key));
        if (!p || *p != path)
            continue;
        {
            GwRepaintDelay delay(canvas_);
            n.icon->setSelected(1);
        }
        if (vscroll_ && tile_->getRow(n.icon) >= 0) {
            int value = 0, slider = 0, increment = 0, page = 0, maximum = 0;
            XmScrollBarGetValues(vscroll_, &value, &slider, &increment, &page);
            XtVaGetValues(vscroll_, XmNmaximum, &maximum, nullptr);
            const int y = n.icon->getY();
            if (y < value || y + n.icon->getHeight() > value + slider)
                XmScrollBarSetValues(vscroll_, std::max(0, std::min(y, maximum - slider)), slider, increment, page,
                                     True);
        }
        return true;
    }
    return false;
}

int Filelist::selected_count() const { return static_cast<int>(selected_paths().size()); }

void Filelist::update_file(const Stfile &entry)
{
    for (auto &n : nodes_) {
        auto *path = static_cast<std::string *>(n.icon->getKeyData(filenode_key));
        if (path && *path == entry.path)
            set_state(n.icon, entry);
    }
}

void Filelist::set_popup(Widget popup)
{
    XtAddEventHandler(area_, ButtonPressMask, False, popup_handler, popup);
}

void Filelist::popup_handler(Widget, XtPointer popup, XEvent *event, Boolean *)
{
    if (event->xbutton.button != Button3)
        return;
    XmMenuPosition(static_cast<Widget>(popup), &event->xbutton);
    XtManageChild(static_cast<Widget>(popup));
}

Filelist::~Filelist() { delete canvas_; }

void Filelist::clear_display()
{
    canvas_->clearSelection(nullptr);
    for (auto &n : nodes_)
        delete n.icon;
    nodes_.clear();
    GwSetBracket b(tile_);
    tile_->setNumColumns(0);
    tile_->setNumRows(0);
}

bool Filelist::file_belongs_in_list(const Stfile &entry) const
{
    const std::string name = last_component(entry.path);
    if (name == "SCCS" || name == ".")
        return false;
    const Entry_state s = entry_state(entry);
    if (s == Entry_state::directory)
        return true;
    switch (get_props().list_method) {
    case List_method::checked_out: return s == Entry_state::checked_out;
    case List_method::checked_in: return s == Entry_state::checked_in;
    default: return s != Entry_state::not_under_sccs;
    }
}

void Filelist::set_state(GwDrawIcon *icon, const Stfile &entry)
{
    const Entry_state state = entry_state(entry);
    const State_images &img = images_for(state, area_);
    icon->setImage(img.normal);
    icon->setHiliteImage(img.hilite);
    // The mode is read now: a change of it counts from the next rebuild of the list.
    icon->dblClickProc = dbl_click_proc(dbl_click_action(state, get_props().dbl_click));
}

void Filelist::add_file(const Stfile &entry)
{
    const State_images &img = images_for(entry_state(entry), area_);
    const std::string name = last_component(entry.path);
    auto *icon = new GwDrawIcon(tile_, img.normal, img.hilite, name.c_str());
    {
        GwSetBracket b(icon);
        icon->setLayout(1);
    }
    set_state(icon, entry);
    icon->addKeyData(filenode_key, new std::string(entry.path),
                     [](void *datum) { delete static_cast<std::string *>(datum); });
    nodes_.push_back({name, icon});
    widest_ = std::max(widest_, icon->getWidth());
    tallest_ = std::max(tallest_, icon->getHeight());
}

void Filelist::load_dir_in_display(Stfile *dir)
{
    if (!dir) {
        display_no_dir_msg();
        return;
    }
    canvas_->setDelayRepaint(1);
    clear_display();
    // The process follows the directory on show; the list shows the scan whatever chdir says.
    [[maybe_unused]] int changed = chdir(dir->path.c_str());
    current_ = dir;
    for (const auto &e : dir->entries)
        if (file_belongs_in_list(*e))
            add_file(*e);
    layout_display();
    canvas_->setDelayRepaint(0);
}

void Filelist::layout_display()
{
    std::sort(nodes_.begin(), nodes_.end(),
              [](const Node &a, const Node &b) { return std::strcoll(a.name.c_str(), b.name.c_str()) < 0; });
    if (nodes_.empty()) {
        size_canvas(0, 0);
        return;
    }
    Dimension scrollbar = 0;
    if (vscroll_)
        XtVaGetValues(vscroll_, XmNwidth, &scrollbar, nullptr);
    const int columns = filelist_columns(column_gap, widest_, fixed_width_, scrollbar);
    const auto cells = fill_by_columns(static_cast<int>(nodes_.size()), columns);
    int used_columns = 0, rows = 0;
    for (const auto &c : cells) {
        used_columns = std::max(used_columns, c.column + 1);
        rows = std::max(rows, c.row + 1);
    }
    GwSetBracket b(tile_);
    tile_->setNumColumns(used_columns);
    tile_->setNumRows(rows);
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        tile_->setPosition(nodes_[i].icon, cells[i].column, cells[i].row);
    size_canvas(used_columns, rows);
}

void Filelist::size_canvas(int columns, int rows)
{
    const int cell_w = tile_->getColumnWidth(), cell_h = tile_->getRowHeight();
    const int width = std::max(column_gap + columns * (column_gap + cell_w), fixed_width_);
    const int height = std::max(row_gap + rows * (row_gap + cell_h), fixed_height_);
    GwSetBracket b(canvas_);
    canvas_->setWidth(width);
    canvas_->setHeight(height);
}

void Filelist::set_fixed_size(int width, int height)
{
    fixed_width_ = width;
    fixed_height_ = height;
}

void Filelist::resize_handler(Widget, XtPointer self, XEvent *event, Boolean *)
{
    if (event->type != ConfigureNotify)
        return;
    static int last_width = 0, last_height = 0;
    const int width = event->xconfigure.width, height = event->xconfigure.height;
    if (width == last_width && height == last_height)
        return;
    last_width = width;
    last_height = height;
    auto *list = static_cast<Filelist *>(self);
    list->canvas_->setDelayRepaint(1);
    list->set_fixed_size(width, height);
    list->layout_display();
    list->canvas_->setDelayRepaint(0);
}
