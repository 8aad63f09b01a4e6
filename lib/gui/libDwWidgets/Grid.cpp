/*
 * Implements a Motif widget that paints a scrollable table of labelled pictures in its own window,
 * with child widgets just for the scroll bars, the keyboard focus and the text editor. Resources
 * are copied into DwGridState by build_cells and copy_headings; layout_and_scroll_bars then
 * derives the table, sizes and window positions that drawing and hit testing read. Clicks, keys
 * and scrolling change that state and call redraw, which leaves the painting to expose. After a
 * change of cells, headings, fonts or size the layout must run again before anything uses the
 * table or the positions.
 */
#include <Xm/DrawP.h>
#include <Xm/LabelG.h>
#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/VendorSEP.h>
#include <Xm/XmP.h>
#include <X11/keysym.h>
#include <X11/xpm.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DwCat.h"
#include "DwTestDump.h"
#include "GridModel.h"
#include "GridP.h"

namespace {
// Xt and Motif take non-const strings in their tables; the cast is for literals that must not be
// written to.
String str(const char *s) { return const_cast<String>(s); }
DwGridPart &part(Widget w) { return reinterpret_cast<DwGridWidget>(w)->grid; }
void warn(int number) { XtWarning(DwCatText(dw_set_grid, number)); }

// A pixmap of 0 marks data that could not be loaded.
struct Picture {
    Pixmap pixmap = 0, mask = 0;
    int width = 0, height = 0;
};
// Pictures made from XPM data, once per process, by data pointer.
std::map<char **, Picture> pictures;

// Returns null for null or unloadable data. A failed load stays in the map, so its warning comes
// once and not at each redraw. Entries of a std::map do not move, so a returned pointer stays
// valid when more pictures are added. The key is the address and not the content: data must stay
// unchanged at its address once it has been shown.
const Picture *picture_of(Widget w, char **data)
{
    if (!data)
        return nullptr;
    auto found = pictures.find(data);
    if (found != pictures.end())
        return found->second.pixmap ? &found->second : nullptr;
    Picture &p = pictures[data];
    XpmAttributes a{};
    // Closeness lets Xpm take a similar colour already in the colormap when the wanted one cannot
    // be allocated, so a full colormap costs accuracy and not the picture.
    a.valuemask = XpmCloseness;
    a.closeness = 40000;
    const int status = XpmCreatePixmapFromData(XtDisplay(w), RootWindowOfScreen(XtScreen(w)), data, &p.pixmap,
                                               &p.mask, &a);
    if (status != XpmSuccess) {
        static const std::map<int, int> messages = {{XpmColorError, GRID_XPM_COLOR_ERROR},
                                                    {XpmOpenFailed, GRID_XPM_OPEN_FAILED},
                                                    {XpmFileInvalid, GRID_XPM_FILE_INVALID},
                                                    {XpmNoMemory, GRID_XPM_NO_MEMORY},
                                                    {XpmColorFailed, GRID_XPM_COLOR_FAILED}};
        auto m = messages.find(status);
        warn(m == messages.end() ? GRID_XPM_OPEN_FAILED : m->second);
        // XpmColorError still delivers a pixmap, with some colours replaced, so it warns but keeps
        // the picture. After the other failures the entry goes back to its empty state.
        if (status != XpmColorError)
            p = Picture{};
    }
    if (p.pixmap) {
        p.width = static_cast<int>(a.width);
        p.height = static_cast<int>(a.height);
    }
    // Frees what Xpm stored inside the attributes; the size must have been read out before this.
    XpmFreeAttributes(&a);
    return p.pixmap ? &p : nullptr;
}

// One entry of the grid. Copying a Cell copies the label pointer and there is no destructor, so
// the code that replaces or drops a cell must free its label itself.
struct Cell {
    XmString label = nullptr;
    // The label as plain text, used by the typing search, the editor and the test dump; it must
    // change together with the label.
    std::string text;
    // Borrowed XPM data, which also serves as the key of the picture cache and as the identity
    // compared in DwGridGotoCell.
    char **picture = nullptr;
    Pixel fill = 0, colour = 0;
    // As given by the application, or overwritten by layout in automatic layout.
    int row = 0, column = 0;
    bool editable = false;
    int data = 0;
    bool selected = false;
    int width = 0, height = 0;  // content
};

// Copies of the headings and sizes the application gave, by their row or column.
struct Heading {
    XmString text;
    int index;
};
}

// The working data of one grid, made in initialize and deleted in destroy. Cells are referred to
// by their index in the cells vector, with -1 for none, so replacing that vector invalidates the
// table, focus, selection and editing together.
struct DwGridState {
    std::vector<Cell> cells;
    int rows = 0, columns = 0;
    std::vector<int> table;  // rows * columns cell indexes, -1 for none
    // Sizes include the frame and exclude the spacing. The positions are window coordinates with
    // scrolling already applied, so they are negative for rows and columns scrolled far out.
    std::vector<int> widths, heights, xs, ys;
    int focus = -1;
    std::vector<int> selection;  // in selection order
    // Cell of the previous click, or -1 when the next click cannot complete a double click.
    int lastClick = -1;
    Time lastTime = 0;
    // Cell under the text editor. It is the test for an edit in progress, and changed tells
    // whether the text has differed since the edit began.
    int editing = -1;
    bool changed = false;
    // First row and column shown. Scrolling goes by whole rows and columns, not by pixels.
    int topRow = 0, leftColumn = 0;
    int areaX = 0, areaY = 0;           // the cells' area: below the column headings and right of
    int areaWidth = 0, areaHeight = 0;  // the row headings, inside the shadow and the scroll bars
    std::vector<Heading> rowHeadingList, colHeadingList;
    std::vector<DwGridSize> colWidthList, rowHeightList;
    // Without automatic layout: per row and column the heading (null: none) and given size (0:
    // none); the row-heading column's width and the column-heading row's height.
    std::vector<XmString> rowHeadings, colHeadings;
    std::vector<int> givenWidths, givenHeights;
    int rowHeadingWidth = 0, colHeadingHeight = 0;
    bool hasFocus = false;
    // Null until realize, since a GC needs the window.
    GC gc = nullptr;
    // Storage behind the call data last handed out by copies_of; the next call of it for this grid
    // overwrites both vectors.
    std::vector<DwGridCellData> copies;
    std::vector<DwGridCellData *> pointers;

    // A place outside the table gives -1 just as an empty place does, so callers may step past an
    // edge without testing first.
    int at(int r, int c) const
    {
        return r >= 0 && c >= 0 && r < rows && c < columns ? table[static_cast<std::size_t>(r * columns + c)] : -1;
    }
};

namespace {
DwGridState &state(Widget w) { return *part(w).state; }

// Gives "" for a null label and for one with no text under the default tag. The text from Motif is
// a new allocation, hence the XtFree.
std::string text_of(XmString s)
{
    char *t = nullptr;
    if (!s || !XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &t))
        return "";
    std::string r = t ? t : "";
    XtFree(t);
    return r;
}

// Falls back to DFLT for a null or empty name and for a colour that cannot be allocated. The pixel
// comes from the screen's colour, the one really allocated, and not from the exact one.
Pixel colour(Widget w, const char *name, Pixel dflt)
{
    if (!name || !*name)
        return dflt;
    XColor exact, screen;
    if (!XAllocNamedColor(XtDisplay(w), w->core.colormap, name, &screen, &exact))
        return dflt;
    return screen.pixel;
}

// Pixels that highlight and grid line add to a cell on both sides together: with the defaults 2
// and 0 this is 2 * (2 + 0) = 4.
int frame(const DwGridPart &p) { return 2 * (p.highlight_thickness + p.gridline_thickness); }

// Sets the content size, without the frame. The 2 added to the width is the gap that draw_cell
// leaves before the label: a 30 by 13 label beside a 16 by 16 picture gives 48 by 16. It has to
// run again after a change of label, picture or font.
void measure(Widget w, Cell &c)
{
    DwGridPart &p = part(w);
    Dimension lw = 0, lh = 0;
    if (c.label)
        XmStringExtent(p.font, c.label, &lw, &lh);
    const Picture *pic = picture_of(w, c.picture);
    c.width = lw + (pic ? pic->width : 0) + 2;
    c.height = std::max<int>(lh, pic ? pic->height : 0);
}

// A cell of record D (its row and column as given).
Cell cell_of(Widget w, const DwGridCellData &d)
{
    Cell c;
    // The cell gets its own copy of the label, so the application's record may go away afterwards.
    // The picture data is not copied and must outlive the cell.
    c.label = d.label ? XmStringCopy(d.label) : nullptr;
    c.text = text_of(c.label);
    c.picture = d.picture;
    // Colour names are resolved once here; without a name the cell takes the widget's background
    // and foreground of this moment.
    c.fill = colour(w, d.fill, w->core.background_pixel);
    c.colour = colour(w, d.text, reinterpret_cast<XmManagerWidget>(w)->manager.foreground);
    c.row = d.row;
    c.column = d.column;
    c.editable = d.editable;
    c.data = d.data;
    // Needs the label and the picture set above.
    measure(w, c);
    return c;
}

// Replaces the cells with those of the gridData resource and forgets selection, focus, last click
// and edit, whose indexes would point at other cells. The table still holds the old indexes
// afterwards, so a layout must follow before drawing or hit testing.
void build_cells(Widget w)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    for (Cell &c : s.cells)
        XmStringFree(c.label);
    s.cells.clear();
    s.selection.clear();
    s.focus = s.lastClick = s.editing = -1;
    // The array ends at a null pointer, and a null array gives an empty grid.
    for (DwGridCellData **d = p.grid_data; d && *d; ++d) {
        Cell c = cell_of(w, **d);
        // Places index the table directly, so a negative one is moved to 0 with a warning. In
        // automatic layout the given place is ignored and may be anything.
        if (!p.auto_layout && c.row < 0) {
            warn(GRID_BAD_ROW);
            c.row = 0;
        }
        if (!p.auto_layout && c.column < 0) {
            warn(GRID_BAD_COLUMN);
            c.column = 0;
        }
        s.cells.push_back(c);
    }
}

// The list owns its texts. The slots filled by index_headings share these pointers and dangle
// until that function runs again.
void free_headings(std::vector<Heading> &list)
{
    for (Heading &h : list)
        XmStringFree(h.text);
    list.clear();
}

// Takes copies of the headings and sizes of the resources.
void copy_headings(Widget w)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    for (auto [given, list] : {std::pair{p.row_headings, &s.rowHeadingList}, {p.col_headings, &s.colHeadingList}}) {
        free_headings(*list);
        // A record with a null heading ends the array.
        for (const DwGridHeading *h = given; h && h->heading; ++h)
            list->push_back({XmStringCopy(h->heading), h->index});
    }
    for (auto [given, list] : {std::pair{p.col_widths, &s.colWidthList}, {p.row_heights, &s.rowHeightList}}) {
        list->clear();
        // A size of 0 ends the array, so 0 cannot be used to mean "no size" for one row in the
        // middle of it.
        for (const DwGridSize *z = given; z && z->size; ++z)
            list->push_back(*z);
    }
}

// Headings and sizes by row and column, those beyond the table dropped; none in automatic
// layout. The heading column is as wide as the widest row heading + 4, the heading row as high
// as the tallest column heading + 4.
void index_headings(Widget w)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    const bool used = !p.auto_layout;
    // With automatic layout the slots are empty vectors, which makes the placing below drop each
    // entry and leaves both heading extents at 0.
    s.rowHeadings.assign(used ? static_cast<std::size_t>(s.rows) : 0, nullptr);
    s.colHeadings.assign(used ? static_cast<std::size_t>(s.columns) : 0, nullptr);
    s.givenWidths.assign(s.colHeadings.size(), 0);
    s.givenHeights.assign(s.rowHeadings.size(), 0);
    // Indexes outside the slots are dropped; of two entries for one row or column the later wins.
    auto place = [](auto &slots, int index, auto value) {
        if (index >= 0 && static_cast<std::size_t>(index) < slots.size())
            slots[static_cast<std::size_t>(index)] = value;
    };
    for (const Heading &h : s.rowHeadingList)
        place(s.rowHeadings, h.index, h.text);
    for (const Heading &h : s.colHeadingList)
        place(s.colHeadings, h.index, h.text);
    for (const DwGridSize &z : s.colWidthList)
        place(s.givenWidths, z.index, z.size);
    for (const DwGridSize &z : s.rowHeightList)
        place(s.givenHeights, z.index, z.size);
    // An extent of 0 means that no heading was placed, which layout_and_scroll_bars uses to decide
    // whether an unneeded bar may go.
    s.rowHeadingWidth = s.colHeadingHeight = 0;
    for (auto [headings, extent] : {std::pair{&s.rowHeadings, &s.rowHeadingWidth}, {&s.colHeadings, &s.colHeadingHeight}})
        for (XmString text : *headings) {
            if (!text)
                continue;
            Dimension width, height;
            XmStringExtent(p.heading_font, text, &width, &height);
            *extent = std::max(*extent, (extent == &s.rowHeadingWidth ? width : height) + 4);
        }
}

// Cell places, sizes and positions for the current size.
void layout(Widget w)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    int contentW = 0, contentH = 0;
    // Without given or fixed sizes, cells share one size that is taken from the widest and the
    // tallest content, which may be two different cells.
    for (const Cell &c : s.cells) {
        contentW = std::max(contentW, c.width);
        contentH = std::max(contentH, c.height);
    }
    // The table reaches to the largest row and column named: a single cell at row 2, column 4
    // makes it 3 by 5.
    if (!p.auto_layout) {
        s.rows = s.columns = 0;
        for (const Cell &c : s.cells) {
            s.rows = std::max(s.rows, c.row + 1);
            s.columns = std::max(s.columns, c.column + 1);
        }
    }
    // Must follow the row and column counts, which size its slots, and come before the cells'
    // area, which starts beside the headings.
    index_headings(w);
    const int shadow = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    Widget vbar = XtNameToWidget(w, "vert_scroll"), hbar = XtNameToWidget(w, "horiz_scroll");
    // An unmanaged bar keeps its width but takes no room.
    const int vbarWidth = XtIsManaged(vbar) ? XtWidth(vbar) : 0, hbarHeight = XtIsManaged(hbar) ? XtHeight(hbar) : 0;
    s.areaX = shadow + s.rowHeadingWidth;
    s.areaY = shadow + s.colHeadingHeight;
    // At least one pixel, so that a tiny or not yet sized grid gives no negative size to the
    // unsigned clip rectangles.
    s.areaWidth = std::max(XtWidth(w) - s.areaX - shadow - vbarWidth, 1);
    s.areaHeight = std::max(XtHeight(w) - s.areaY - shadow - hbarHeight, 1);
    // Fixed cell sizes hold in automatic layout only.
    int cellW = p.auto_layout && p.fixed_width ? p.fixed_width : contentW + frame(p);
    const int cellH = p.auto_layout && p.fixed_height ? p.fixed_height : contentH + frame(p);
    if (p.auto_layout) {
        // The minimum width raises a computed cell width but leaves a fixed one alone.
        if (!p.fixed_width)
            cellW = std::max<int>(cellW, p.min_cell_width);
        const int fitColumns = DwGridFit(s.areaWidth, cellW, p.cell_spacing);
        const int fitRows = DwGridFit(s.areaHeight, cellH, p.cell_spacing + frame(p));
        // The places come back in the order of the cells, one row and column pair for each, along
        // with the size of the table they need.
        DwGridLayout l = DwGridAutoLayout(static_cast<int>(s.cells.size()), fitRows, fitColumns);
        for (std::size_t i = 0; i < s.cells.size(); ++i) {
            s.cells[i].row = l.places[i].first;
            s.cells[i].column = l.places[i].second;
        }
        s.rows = l.rows;
        s.columns = l.columns;
    }
    // Rebuilt from scratch, since the indexes of the previous layout may belong to cells that are
    // gone.
    s.table.assign(static_cast<std::size_t>(s.rows * s.columns), -1);
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        int &slot = s.table[static_cast<std::size_t>(s.cells[i].row * s.columns + s.cells[i].column)];
        if (slot < 0)
            slot = static_cast<int>(i);  // the first cell naming a place is shown there
    }
    // A size given for a column or row: that plus the frame.
    auto sizes = [&p](int count, const std::vector<int> &given, int otherwise) {
        // Starts with the common size everywhere and replaces it where a size was given. The given
        // sizes are empty in automatic layout, so there the common size stays.
        std::vector<int> v(static_cast<std::size_t>(count), otherwise);
        for (std::size_t i = 0; i < given.size(); ++i)
            if (given[i])
                v[i] = given[i] + frame(p);
        return v;
    };
    s.widths = sizes(s.columns, s.givenWidths, cellW);
    s.heights = sizes(s.rows, s.givenHeights, cellH);
    // The table may have shrunk since the last scroll; without this the offsets below could be
    // read past their end.
    s.topRow = std::clamp(s.topRow, 0, std::max(s.rows - 1, 0));
    s.leftColumn = std::clamp(s.leftColumn, 0, std::max(s.columns - 1, 0));
    // Window positions: the rows above the top row and the columns left of the left one are
    // scrolled out.
    const std::vector<int> xs = DwGridOffsets(0, s.widths, p.cell_spacing), ys = DwGridOffsets(0, s.heights, p.cell_spacing);
    // Starts the columns so far to the left that the first shown one lands on the area's edge.
    // With columns of 50, no spacing, column 2 first and the area at 2, the start is 2 - 100 =
    // -98.
    s.xs = DwGridOffsets(s.areaX - (s.columns ? xs[static_cast<std::size_t>(s.leftColumn)] : 0), s.widths,
                         p.cell_spacing);
    s.ys = DwGridOffsets(s.areaY - (s.rows ? ys[static_cast<std::size_t>(s.topRow)] : 0), s.heights, p.cell_spacing);
    if (p.auto_layout && s.columns > 0)  // the last column reaches the right edge
        s.widths.back() = std::max(s.widths.back(), s.areaX + s.areaWidth - s.xs.back());
    // The preferred size is the whole table unscrolled with headings, shadow, spacing and a bar
    // that is managed at this moment, so it changes when a bar comes or goes.
    int width = 2 * shadow + s.rowHeadingWidth + (s.columns - 1) * p.cell_spacing;
    int height = 2 * shadow + s.colHeadingHeight + (s.rows - 1) * p.cell_spacing;
    for (int v : s.widths)
        width += v;
    for (int v : s.heights)
        height += v;
    // An empty grid prefers its current size (100 by 100 before it has one).
    p.pref_width = static_cast<Dimension>(!s.cells.empty() ? width + vbarWidth : XtWidth(w) ? XtWidth(w) : 100);
    p.pref_height = static_cast<Dimension>(!s.cells.empty() ? height + hbarHeight : XtHeight(w) ? XtHeight(w) : 100);
}

// Rows (or columns) from FIRST that show in AREA pixels, a partly shown one counting unless
// WHOLE.
int visible_count(const std::vector<int> &sizes, int first, int spacing, int area, bool whole = false)
{
    int n = 0;
    // Rows of 20 with spacing 2 start at 0, 22 and 44. In an area of 50 the third starts inside
    // but ends at 64, so the count is 3, or 2 with WHOLE.
    for (int at = 0, i = first; i < static_cast<int>(sizes.size()); ++i, ++n) {
        const int end = at + sizes[static_cast<std::size_t>(i)];
        if (at >= area || (whole && end > area))
            break;
        at = end + spacing;
    }
    return n;
}

// Cell places and the scroll bars: a bar that became needed (or, under the static policy, the
// vertical one) is managed; their values follow the top row and the left column.
void layout_and_scroll_bars(Widget w)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    Widget vbar = XtNameToWidget(w, "vert_scroll"), hbar = XtNameToWidget(w, "horiz_scroll");
    // Managing one bar shrinks the area and can make the other necessary, so the layout is
    // repeated until the bars agree with it. The limit of three rounds keeps two bars that affect
    // each other from switching back and forth forever.
    for (int round = 0; round < 3; ++round) {
        layout(w);
        // Counted from row 0 and not from the top row, so that the need for a bar does not depend
        // on how far the grid is scrolled.
        const bool vNeeded = DwGridNeedsScrollBar(p.scroll_bar_policy == XmSTATIC, s.rows,
                                                  visible_count(s.heights, 0, p.cell_spacing, s.areaHeight));
        // The static policy keeps the vertical bar alone; the horizontal one appears on need.
        const bool hNeeded = DwGridNeedsScrollBar(false, s.columns,
                                                  visible_count(s.widths, 0, p.cell_spacing, s.areaWidth));
        // A bar no longer needed goes only when headings run along it (column headings for
        // the vertical bar, row headings for the horizontal one); otherwise it stays.
        const bool vShown = vNeeded || (XtIsManaged(vbar) && s.colHeadingHeight == 0);
        const bool hShown = hNeeded || (XtIsManaged(hbar) && s.rowHeadingWidth == 0);
        // Both bars are already as wanted, so the layout just made is valid for them.
        if (vShown == bool(XtIsManaged(vbar)) && hShown == bool(XtIsManaged(hbar)))
            break;
        vShown ? XtManageChild(vbar) : XtUnmanageChild(vbar);
        hShown ? XtManageChild(hbar) : XtUnmanageChild(hbar);
    }
    const int shadow = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    const int vw = XtIsManaged(vbar) ? XtWidth(vbar) : 0, hh = XtIsManaged(hbar) ? XtHeight(hbar) : 0;
    // Each bar stops where the other begins, which leaves the lower right corner free. The lengths
    // are at least 1, since a widget of size 0 is an Xt error.
    XtConfigureWidget(vbar, static_cast<Position>(XtWidth(w) - shadow - vw), static_cast<Position>(shadow),
                      XtWidth(vbar), static_cast<Dimension>(std::max(XtHeight(w) - 2 * shadow - hh, 1)), 0);
    XtConfigureWidget(hbar, static_cast<Position>(shadow), static_cast<Position>(XtHeight(w) - shadow - hh),
                      static_cast<Dimension>(std::max(XtWidth(w) - 2 * shadow - vw, 1)), XtHeight(hbar), 0);
    // Pixel units: the value is the position of the first row (column) shown in the table, the
    // increment that row's size plus the spacing, a page as many of those as are shown.
    auto set = [spacing = p.cell_spacing](Widget bar, const std::vector<int> &sizes, int first, int area) {
        const std::vector<int> at = DwGridOffsets(0, sizes, spacing);
        const int extent = sizes.empty() ? 1 : std::max(at.back() + sizes.back(), 1);
        // Motif demands a slider between 1 and the whole range, also for an empty table.
        const int slider = std::clamp(area, 1, extent);
        const int step = sizes.empty() ? 1 : sizes[static_cast<std::size_t>(first)] + spacing;
        const int shown = std::max(visible_count(sizes, first, spacing, area), 1);
        const int value = sizes.empty() ? 0 : at[static_cast<std::size_t>(first)];
        // Motif also demands that value plus slider stay within the maximum. Fifteen rows of 20 in
        // an area of 120 give maximum 300 and slider 120; with row 12 first, its position 240 is
        // cut to 180, and the page is the 3 shown rows times 20, or 60. Setting the value this way
        // runs no callback, so scrolled is not entered again.
        XtVaSetValues(bar, XmNminimum, 0, XmNmaximum, extent, XmNsliderSize, slider, XmNvalue,
                      std::min(value, extent - slider), XmNincrement, step, XmNpageIncrement, step * shown, nullptr);
    };
    set(vbar, s.heights, s.topRow, s.areaHeight);
    set(hbar, s.widths, s.leftColumn, s.areaWidth);
}

// The grid has the keyboard focus while its gadget is Motif's focus widget (or a focus event
// said so).
bool has_focus(Widget w)
{
    return state(w).hasFocus || XmGetFocusWidget(w) == XtNameToWidget(w, "gadget");
}

// The clip rectangle for cells, which keeps partly scrolled-out ones off the headings, the shadow
// and the bars.
XRectangle cell_area(const DwGridState &s)
{
    return {static_cast<short>(s.areaX), static_cast<short>(s.areaY), static_cast<unsigned short>(s.areaWidth),
            static_cast<unsigned short>(s.areaHeight)};
}

// Paints one place of the table from the positions of the last layout. An empty place gets at most
// its grid line, and that when displayEmptyCells is set.
void draw_cell(Widget w, int r, int c)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    const int index = s.at(r, c);
    // Before realization there is neither a window nor a GC.
    if ((index < 0 && !p.display_empty_cells) || !XtIsRealized(w))
        return;
    Display *d = XtDisplay(w);
    Window win = XtWindow(w);
    const int x = s.xs[static_cast<std::size_t>(c)], y = s.ys[static_cast<std::size_t>(r)];
    const int cw = s.widths[static_cast<std::size_t>(c)], ch = s.heights[static_cast<std::size_t>(r)];
    XmManagerWidget m = reinterpret_cast<XmManagerWidget>(w);
    if (x + cw <= s.areaX || y + ch <= s.areaY || x >= s.areaX + s.areaWidth || y >= s.areaY + s.areaHeight)
        return;  // scrolled out
    XRectangle area = cell_area(s);
    // Set for each cell, since the label and picture drawing of the one before may have left
    // another clip in the shared GC.
    XSetClipRectangles(d, s.gc, 0, 0, &area, 1, Unsorted);
    const int inset = p.highlight_thickness + p.gridline_thickness;
    if (p.gridline_thickness)
        XmeDrawShadows(d, win, m->manager.top_shadow_GC, m->manager.bottom_shadow_GC, x + p.highlight_thickness,
                       y + p.highlight_thickness, cw - 2 * p.highlight_thickness, ch - 2 * p.highlight_thickness,
                       p.gridline_thickness, p.gridline_type);
    if (index < 0)
        return;
    const Cell &cell = s.cells[static_cast<std::size_t>(index)];
    // Selection replaces the cell's own colours with black on white.
    const Pixel fill = cell.selected ? WhitePixelOfScreen(XtScreen(w)) : cell.fill;
    const Pixel fg = cell.selected ? BlackPixelOfScreen(XtScreen(w)) : cell.colour;
    XSetForeground(d, s.gc, fill);
    // X sizes are unsigned, so a cell smaller than its frame is held at 1 instead of wrapping to a
    // huge number.
    XFillRectangle(d, win, s.gc, x + inset, y + inset, std::max(cw - 2 * inset, 1), std::max(ch - 2 * inset, 1));
    int textX = x + inset;
    if (const Picture *pic = picture_of(w, cell.picture)) {
        const int py = y + (ch - pic->height) / 2;
        // A GC has one clip at a time: the picture's mask takes the place of the area rectangle
        // for the copy, and origin and rectangle must be put back before the label is drawn. A
        // picture without a mask is copied whole.
        XSetClipMask(d, s.gc, pic->mask);
        XSetClipOrigin(d, s.gc, textX, py);
        XCopyArea(d, pic->pixmap, win, s.gc, 0, 0, pic->width, pic->height, textX, py);
        XSetClipOrigin(d, s.gc, 0, 0);
        XSetClipRectangles(d, s.gc, 0, 0, &area, 1, Unsorted);
        textX += pic->width;
    }
    if (cell.label) {
        XSetForeground(d, s.gc, fg);
        Dimension lw, lh;
        XmStringExtent(p.font, cell.label, &lw, &lh);
        // Cuts a label longer than its cell at the inner edge, so that it does not run over the
        // frame.
        XRectangle clip{static_cast<short>(x + inset), static_cast<short>(y + inset),
                        static_cast<unsigned short>(std::max(cw - 2 * inset, 1)),
                        static_cast<unsigned short>(std::max(ch - 2 * inset, 1))};
        // The gap of 2 is the one measure reserved, and start_edit puts the editor at the same x
        // so the text does not jump. A label 14 high in a cell of 24 starts 5 pixels down.
        XmStringDraw(d, win, p.font, cell.label, s.gc, static_cast<Position>(textX + 2),
                     static_cast<Position>(y + (ch - lh) / 2), static_cast<Dimension>(lw), XmALIGNMENT_BEGINNING,
                     XmSTRING_DIRECTION_L_TO_R, &clip);
    }
    // The focus cell is remembered while the keyboard is elsewhere, but its frame shows just while
    // the grid has the focus.
    if (index == s.focus && has_focus(w) && p.highlight_thickness) {
        XSetClipRectangles(d, s.gc, 0, 0, &area, 1, Unsorted);
        XSetForeground(d, s.gc, m->manager.highlight_color);
        XSetLineAttributes(d, s.gc, p.highlight_thickness, LineSolid, CapButt, JoinMiter);
        const int h = p.highlight_thickness;
        // X centres a wide line on its path, so the path is moved in by half the thickness. With
        // thickness 2 in a 40 by 20 cell it starts at 1, 1 and measures 38 by 18, and the line
        // stays inside the cell.
        XDrawRectangle(d, win, s.gc, x + h / 2, y + h / 2, cw - h, ch - h);
    }
}

// Column headings centred above their columns, row headings right-aligned beside their rows,
// each set clipped to its strip beside the cells' area.
void draw_headings(Widget w)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    Display *d = XtDisplay(w);
    const int shadow = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    XSetForeground(d, s.gc, reinterpret_cast<XmManagerWidget>(w)->manager.foreground);
    // The strip stops the heading of a partly scrolled row or column from running over its
    // neighbours, and hides one that is scrolled out.
    auto draw = [&](XmString text, int x, int y, int width, int height, unsigned char alignment, XRectangle strip) {
        Dimension tw, th;
        XmStringExtent(p.heading_font, text, &tw, &th);
        XmStringDraw(d, XtWindow(w), p.heading_font, text, s.gc, static_cast<Position>(x),
                     static_cast<Position>(y + (height - th) / 2), static_cast<Dimension>(std::max(width, 1)),
                     alignment, XmSTRING_DIRECTION_L_TO_R, &strip);
    };
    // Headings scroll along their own direction with the cells; just the strip stays in place.
    const XRectangle top{static_cast<short>(s.areaX), static_cast<short>(shadow),
                         static_cast<unsigned short>(s.areaWidth), static_cast<unsigned short>(s.colHeadingHeight)};
    for (std::size_t c = 0; c < s.colHeadings.size(); ++c)
        if (s.colHeadings[c])
            draw(s.colHeadings[c], s.xs[c], shadow, s.widths[c], s.colHeadingHeight, XmALIGNMENT_CENTER, top);
    const XRectangle left{static_cast<short>(shadow), static_cast<short>(s.areaY),
                          static_cast<unsigned short>(s.rowHeadingWidth), static_cast<unsigned short>(s.areaHeight)};
    // Two of the four pixels that index_headings added stay free at the right, between the text
    // and the cells.
    for (std::size_t r = 0; r < s.rowHeadings.size(); ++r)
        if (s.rowHeadings[r])
            draw(s.rowHeadings[r], shadow, s.ys[r], s.rowHeadingWidth - 2, s.heights[r], XmALIGNMENT_END, left);
}

// Width and height 0 clear the window to its edges, and True makes the server send an Expose, so
// the painting happens later in expose. Before realization there is nothing to clear, so any code
// may call it.
void redraw(Widget w)
{
    if (XtIsRealized(w))
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
}

// Ignores the exposed region and paints everything, with the cells last. The positions must be
// those of a finished layout.
void expose(Widget w, XEvent *, Region)
{
    DwGridState &s = state(w);
    XmManagerWidget m = reinterpret_cast<XmManagerWidget>(w);
    XmeDrawShadows(XtDisplay(w), XtWindow(w), m->manager.top_shadow_GC, m->manager.bottom_shadow_GC, 0, 0,
                   XtWidth(w), XtHeight(w), m->manager.shadow_thickness, part(w).shadow_type);
    draw_headings(w);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            draw_cell(w, r, c);
    // Removes the last cell's clip from the GC.
    XSetClipMask(XtDisplay(w), s.gc, None);
}

// Gives -1 for a point outside the cells' area, in the spacing or on an empty place. The area is
// tested first, because a partly scrolled-out cell also reaches under the headings.
int cell_at(Widget w, int x, int y)
{
    DwGridState &s = state(w);
    if (x < s.areaX || y < s.areaY || x >= s.areaX + s.areaWidth || y >= s.areaY + s.areaHeight)
        return -1;
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows; ++r)
            if (x >= s.xs[c] && x < s.xs[c] + s.widths[c] && y >= s.ys[r] && y < s.ys[r] + s.heights[r])
                return s.at(r, c);
    return -1;
}

// Call data: a null-terminated array of copies of CELLS, or null for none.
DwGridCellData **copies_of(Widget w, const std::vector<int> &cells)
{
    DwGridState &s = state(w);
    // The call data of the previous call dies here, so callbacks and callers of XtGetValues must
    // copy what they want to keep.
    for (DwGridCellData &d : s.copies)
        XmStringFree(d.label);
    s.copies.clear();
    s.pointers.clear();
    if (cells.empty())
        return nullptr;
    for (int i : cells) {
        const Cell &c = s.cells[static_cast<std::size_t>(i)];
        // The colours are handed out as empty names, since the cell keeps pixels and not the names
        // it was given.
        s.copies.push_back({c.label ? XmStringCopy(c.label) : nullptr, c.picture, str(""), str(""), c.row, c.column,
                            c.editable, c.data});
    }
    // Pointers are taken after the last copy is in place, because a growing vector moves its
    // elements.
    for (DwGridCellData &d : s.copies)
        s.pointers.push_back(&d);
    s.pointers.push_back(nullptr);
    return s.pointers.data();
}

// The one place that marks a single cell, keeping its flag, the selection list and
// numSelectedCells in step. Selecting a selected cell moves it to the end of the list and does not
// enter it twice. It neither redraws nor calls back.
void set_selected(Widget w, int index, bool on)
{
    DwGridState &s = state(w);
    Cell &c = s.cells[static_cast<std::size_t>(index)];
    c.selected = on;
    auto found = std::find(s.selection.begin(), s.selection.end(), index);
    if (found != s.selection.end())
        s.selection.erase(found);
    if (on)
        s.selection.push_back(index);
    part(w).num_selected = static_cast<int>(s.selection.size());
}

// Runs no callbacks and does not redraw; both are left to the caller.
void clear_selection(Widget w)
{
    DwGridState &s = state(w);
    for (Cell &c : s.cells)
        c.selected = false;
    s.selection.clear();
    part(w).num_selected = 0;
}

// A single (CLICKS 1) or double click on cell INDEX.
void select_cell(Widget w, int index, int clicks, XEvent *event)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    Cell &c = s.cells[static_cast<std::size_t>(index)];
    (void)event;
    // The first click of a double click has already been handled as a single one. On an unselected
    // cell it selects, and the second click calls the default action; on a selected cell it
    // deselects, and the second click selects again before the action.
    if (p.selection_policy == DW_GRID_SINGLE_SELECT) {
        if (clicks == 2) {
            if (!c.selected) {
                clear_selection(w);
                set_selected(w, index, true);
            }
            XtCallCallbackList(w, p.default_action, copies_of(w, {index}));
        } else if (c.selected) {
            set_selected(w, index, false);
            // Deselecting reports null call data, which a callback must expect.
            XtCallCallbackList(w, p.single_selection, copies_of(w, {}));
        } else {
            // Clearing first keeps at most one cell selected under this policy.
            clear_selection(w);
            set_selected(w, index, true);
            s.focus = index;
            XtCallCallbackList(w, p.single_selection, copies_of(w, {index}));
        }
    } else if (p.selection_policy == DW_GRID_MULTIPLE_SELECT) {
        // The double click selects whatever its first click did, so the cell ends up selected. The
        // default action gets this cell alone, while a single click reports the whole selection in
        // the order it was made.
        if (clicks == 2) {
            set_selected(w, index, true);
            XtCallCallbackList(w, p.default_action, copies_of(w, {index}));
        } else {
            set_selected(w, index, !c.selected);
            s.focus = index;
            XtCallCallbackList(w, p.multiple_selection, copies_of(w, s.selection));
        }
    }
    redraw(w);
}

Widget text_child(Widget w) { return XtNameToWidget(w, "text"); }

// Closes the editor, and does nothing when none is open, so the callers need not test. The text is
// already in the cell; what remains is to measure it, lay out again and report it.
void end_edit(Widget w)
{
    DwGridState &s = state(w);
    if (s.editing < 0)
        return;
    const int index = s.editing;
    // Cleared before anything else, so that a callback leading back here finds no edit to end.
    s.editing = -1;
    Widget text = text_child(w);
    if (s.changed) {
        // Cell sizes follow the largest content, so an edit may resize the whole table. The layout
        // comes before the callback so that the application sees the new sizes.
        measure(w, s.cells[static_cast<std::size_t>(index)]);
        layout_and_scroll_bars(w);
        // The call data is one record, unlike the arrays of the selection callbacks.
        XtCallCallbackList(w, part(w).text_changed, copies_of(w, {index})[0]);
    }
    s.changed = false;
    XtUnmanageChild(text);
    redraw(w);
}

// Copies each change of the editor into the cell at once. A value equal to the cell's text, such
// as the one start_edit loads, does not count as a change, so opening and closing the editor
// reports nothing.
void text_modified(Widget text, XtPointer client, XtPointer)
{
    Widget w = static_cast<Widget>(client);
    DwGridState &s = state(w);
    if (s.editing < 0)
        return;
    char *value = XmTextGetString(text);
    Cell &c = s.cells[static_cast<std::size_t>(s.editing)];
    if (c.text != value) {
        // The cell owns its label, so the old one goes before the new one takes its place.
        XmStringFree(c.label);
        c.label = XmStringCreateLocalized(value);
        c.text = value;
        s.changed = true;
    }
    XtFree(value);
}

void text_activated(Widget, XtPointer client, XtPointer) { end_edit(static_cast<Widget>(client)); }

// Puts the one text child over the cell's label, with the cell's text and colours. The cell must
// be laid out and in view, since the editor takes its position from the current window positions.
void start_edit(Widget w, int index)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    const Cell &c = s.cells[static_cast<std::size_t>(index)];
    const int inset = p.highlight_thickness + p.gridline_thickness;
    const Picture *pic = picture_of(w, c.picture);
    // Starts where draw_cell starts the label, so the picture stays visible beside the editor.
    const int x = s.xs[static_cast<std::size_t>(c.column)] + inset + (pic ? pic->width : 0) + 2;
    const int y = s.ys[static_cast<std::size_t>(c.row)] + inset;
    Widget text = text_child(w);
    // Set before the value is loaded, so that text_modified compares it with the right cell.
    s.editing = index;
    s.changed = false;
    XtVaSetValues(text, XmNvalue, c.text.c_str(), XmNforeground, c.colour, XmNbackground, c.fill, XmNeditable, True,
                  XmNcursorPositionVisible, True, nullptr);
    XtConfigureWidget(text, static_cast<Position>(x), static_cast<Position>(y),
                      static_cast<Dimension>(std::max(s.xs[c.column] + s.widths[c.column] - inset - x, 1)),
                      static_cast<Dimension>(std::max(s.heights[c.row] - 2 * inset, 1)), 0);
    // A widget has to be managed before Motif will give it the focus.
    XtManageChild(text);
    XmProcessTraversal(text, XmTRAVERSE_CURRENT);
}

// Handles a button press: it ends an open edit, finds the cell, decides between single and double
// click, selects, and opens the editor on a single click in an editable cell.
void selection_action(Widget w, XEvent *event, String *params, Cardinal *count)
{
    DwGridState &s = state(w);
    if (event->type != ButtonPress)
        return;
    // Comes before the hit test, since a changed text can move the cells under the pointer.
    end_edit(w);
    const int index = cell_at(w, event->xbutton.x, event->xbutton.y);
    const bool twice = *count > 0 && std::strcmp(params[0], "2") == 0;
    // With a multi-click time of 200 ms, presses on one cell at 1000 and 1150 make a double click.
    // The parameter "2" forces one whatever the time.
    const bool doubled = twice || (index >= 0 && index == s.lastClick &&
                                   event->xbutton.time - s.lastTime <= static_cast<Time>(XtGetMultiClickTime(XtDisplay(w))));
    s.lastTime = event->xbutton.time;
    // A press beside the cells breaks the pair, so click, miss, click is not a double click.
    if (index < 0) {
        s.lastClick = -1;
        return;
    }
    // Cleared after a double click, so that a quick third press counts as a single one.
    s.lastClick = doubled ? -1 : index;
    select_cell(w, index, doubled ? 2 : 1, event);
    // The gadget holds the focus on the grid's behalf. This must come before start_edit, which
    // moves the focus on to the editor.
    XmProcessTraversal(XtNameToWidget(w, "gadget"), XmTRAVERSE_CURRENT);
    if (!doubled && s.cells[static_cast<std::size_t>(index)].editable)
        start_edit(w, index);
}

// Run by the class translations with "in" or "out"; anything but "in" counts as out.
void focus_proc(Widget w, XEvent *, String *params, Cardinal *count)
{
    state(w).hasFocus = *count > 0 && std::strcmp(params[0], "in") == 0;
    redraw(w);
}

// Indexes of the cells down each column, column by column.
std::vector<int> column_order(const DwGridState &s)
{
    std::vector<int> order;
    // A column ends at its first empty place: with rows 0, 1 and 3 filled it gives rows 0 and 1.
    // Home, the typing search and DwGridGotoCell see just the cells in this list.
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows && s.at(r, c) >= 0; ++r)
            order.push_back(s.at(r, c));
    return order;
}

// Scrolls cell INDEX into view.
void show_cell(Widget w, int index)
{
    DwGridPart &p = part(w);
    DwGridState &s = state(w);
    const Cell &c = s.cells[static_cast<std::size_t>(index)];
    // A cell above the view becomes the first row.
    if (c.row < s.topRow)
        s.topRow = c.row;
    // Moves down one row at a time until the cell fits whole. With rows of 20, no spacing and an
    // area of 50, two rows fit, so row 4 makes row 3 the top one. The first condition stops at the
    // cell itself when it is taller than the area.
    while (s.topRow < c.row &&
           visible_count(s.heights, s.topRow, p.cell_spacing, s.areaHeight, true) <= c.row - s.topRow)
        ++s.topRow;
    if (c.column < s.leftColumn)
        s.leftColumn = c.column;
    while (s.leftColumn < c.column &&
           visible_count(s.widths, s.leftColumn, p.cell_spacing, s.areaWidth, true) <= c.column - s.leftColumn)
        ++s.leftColumn;
    layout_and_scroll_bars(w);
}

// Any move of a scroll bar.
void scrolled(Widget bar, XtPointer client, XtPointer call)
{
    Widget w = static_cast<Widget>(client);
    DwGridState &s = state(w);
    // The editor is a child at a fixed window position and would not move with the cells. Ending
    // the edit may also change the sizes, so it comes before the offsets are taken.
    end_edit(w);
    // The row (column) at the new pixel position becomes the first one shown.
    const int value = static_cast<XmScrollBarCallbackStruct *>(call)->value;
    // The bars are told apart by the first letter of their names, so these names must not change.
    const bool vertical = XtName(bar)[0] == 'v';
    const std::vector<int> at = DwGridOffsets(0, vertical ? s.heights : s.widths, part(w).cell_spacing);
    // Takes the last row that starts at or before the value: with rows at 0, 20 and 40, value 25
    // gives row 1. The layout then sets the bar's value back to that row's start.
    const int first = static_cast<int>(std::upper_bound(at.begin(), at.end(), value) - at.begin()) - 1;
    (vertical ? s.topRow : s.leftColumn) = std::max(first, 0);
    layout_and_scroll_bars(w);
    redraw(w);
}

// Moves the focus, pages, selects or searches by key. Arrow keys and search change the focus cell
// and not the selection; Return acts as a click on it.
void key_pressed(Widget w, XtPointer, XEvent *event, Boolean *dispatch)
{
    DwGridState &s = state(w);
    // During an edit the keys belong to the text child.
    if (event->type != KeyPress || s.editing >= 0)
        return;
    char buf[8] = "";
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event->xkey, buf, sizeof buf, &sym, nullptr);
    if (sym == XK_Tab || sym == XK_ISO_Left_Tab) {
        XmProcessTraversal(w, (event->xkey.state & ShiftMask) ? XmTRAVERSE_PREV_TAB_GROUP : XmTRAVERSE_NEXT_TAB_GROUP);
        *dispatch = False;  // the move is made: no other handler moves the focus again
        return;
    }
    if (s.cells.empty())
        return;
    const std::vector<int> order = column_order(s);
    // Index -1 leaves the focus where it is.
    auto go = [&](int index) {
        if (index >= 0) {
            s.focus = index;
            show_cell(w, index);
        }
        redraw(w);
    };
    if (sym == XK_Escape || sym == XK_Home || sym == XK_F27 ||
        ((event->xkey.state & ControlMask) && sym == XK_u)) {
        go(order.empty() ? -1 : order.front());
    } else if (sym == XK_Up || sym == XK_Down || sym == XK_Left || sym == XK_Right) {
        // Without a focus cell the first arrow key goes to the first cell, whatever its direction.
        if (s.focus < 0)
            return go(order.empty() ? -1 : order.front());
        const Cell &f = s.cells[static_cast<std::size_t>(s.focus)];
        // A step over the edge or onto an empty place gives -1 from at, and the focus stays.
        const int r = f.row + (sym == XK_Down) - (sym == XK_Up), c = f.column + (sym == XK_Right) - (sym == XK_Left);
        go(s.at(r, c));
    } else if (sym == XK_Prior || sym == XK_F29 || sym == XK_Next || sym == XK_F35) {
        // Paging is left to the vertical bar's own action, which comes back through scrolled; the
        // focus cell does not move with it.
        String page[] = {str("0")};
        XtCallActionProc(XtNameToWidget(w, "vert_scroll"),
                         str(sym == XK_Prior || sym == XK_F29 ? "PageUpOrLeft" : "PageDownOrRight"), event, page, 1);
    } else if (sym == XK_Return || sym == XK_KP_Enter) {
        // Return on an unselected cell works as a single click and on a selected one as a double
        // click, so pressing it twice selects the cell and then runs the default action.
        if (s.focus >= 0)
            select_cell(w, s.focus, s.cells[static_cast<std::size_t>(s.focus)].selected ? 2 : 1, event);
    } else if (n == 1 && static_cast<unsigned char>(buf[0]) < 128 && buf[0] != '\r' && buf[0] != '\n' &&
               buf[0] != '\t') {
        std::vector<std::string> labels;
        int from = -1;
        // The labels are listed in column order along with the position of the focus cell, or -1,
        // from which the search starts; its result is a position in that order and has to be
        // mapped back to a cell.
        for (std::size_t i = 0; i < order.size(); ++i) {
            labels.push_back(s.cells[static_cast<std::size_t>(order[i])].text);
            if (order[i] == s.focus)
                from = static_cast<int>(i);
        }
        const int found = DwGridSearch(labels, from, buf[0]);
        go(found < 0 ? -1 : order[static_cast<std::size_t>(found)]);
    }
}

// The entries with an empty body do nothing; they let a translation table name them, as the one
// for clicks does with ManageTextAction.
XtActionsRec actions[] = {
    {str("SelectionAction"), selection_action},
    {str("ManageTextAction"), [](Widget, XEvent *, String *, Cardinal *) {}},
    {str("FocusProc"), focus_proc},
    {str("BrowseStartAction"), [](Widget, XEvent *, String *, Cardinal *) {}},
    {str("BrowseFinishAction"), [](Widget, XEvent *, String *, Cardinal *) {}},
};
const char class_translations[] = "<FocusIn>:\t\tFocusProc(in)\n<FocusOut>:\t\tFocusProc(out)";
// Installed in initialize just for the single and multiple policies. The parameter is 1 for each
// press, so double clicks are told by time in selection_action.
const char selection_translations[] = "<Btn1Down>:\t\tSelectionAction(1) ManageTextAction()";

// A converter's result, a pointer to an array kept for the process (the results are cached).
template <typename Record>
Boolean converted(XrmValue *to, Record *array)
{
    // There is one static per record type. A caller that gave no room gets its address, and the
    // pointer in it changes with the next conversion of that type; the array it points to stays.
    static Record *result;
    result = array;
    if (!to->addr)
        to->addr = reinterpret_cast<XPointer>(&result);
    else if (to->size < sizeof result)
        return False;
    else
        *reinterpret_cast<Record **>(to->addr) = result;
    to->size = sizeof result;
    return True;
}

// "gridData" from a resource file.
Boolean convert_grid_data(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    DwGridDataParse parsed = DwParseGridData(static_cast<const char *>(from->addr));
    // A warning does not end the conversion: the items that could be read are still used.
    if (parsed.warning)
        XtWarning(DwCatText(dw_set_grid, parsed.warning));
    // Nothing usable: False makes Xt report a failed conversion, and the resource falls back to
    // its default.
    if (parsed.items.empty()) {
        XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), str("gridData"));
        return False;
    }
    // Kept for the process: the converter's results are cached.
    auto *records = new std::vector<DwGridCellData *>;
    for (const DwGridItem &item : parsed.items) {
        auto *d = new DwGridCellData{};
        d->label = item.hasLabel ? XmStringCreateLocalized(const_cast<char *>(item.label.c_str())) : nullptr;
        // A picture file that cannot be read costs the cell its picture, not the cell itself.
        if (!item.picture.empty() && XpmReadFileToData(const_cast<char *>(item.picture.c_str()), &d->picture) !=
                                         XpmSuccess) {
            warn(GRID_XPM_OPEN_FAILED);
            d->picture = nullptr;
        }
        // Null means no colour given, and cell_of then uses the widget's own.
        d->fill = item.fill.empty() ? nullptr : XtNewString(item.fill.c_str());
        d->text = item.text.empty() ? nullptr : XtNewString(item.text.c_str());
        d->row = item.row;
        d->column = item.column;
        d->editable = item.editable;
        d->data = item.data;
        records->push_back(d);
    }
    // The null pointer at which build_cells stops.
    records->push_back(nullptr);
    return converted(to, records->data());
}

DwGridHeading heading_record(const DwGridPair &pair)
{
    return {XmStringCreateLocalized(const_cast<char *>(pair.text.c_str())), pair.index};
}
DwGridSize size_record(const DwGridPair &pair) { return {pair.value, pair.index}; }

// Converters of the heading and size strings to arrays of RECORD, ended by an empty record.
template <typename Record, DwGridPairsParse (*parse)(const char *), Record (*record)(const DwGridPair &),
          const char *const *name>
Boolean convert_pairs(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    DwGridPairsParse parsed = parse(static_cast<const char *>(from->addr));
    if (parsed.warning)
        XtWarning(DwCatText(dw_set_grid, parsed.warning));
    // As for gridData, an empty result is a failed conversion, while a warning alone is not.
    if (parsed.items.empty()) {
        XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), const_cast<char *>(*name));
        return False;
    }
    auto *records = new std::vector<Record>;
    for (const DwGridPair &pair : parsed.items)
        records->push_back(record(pair));
    // The empty record has a null heading or a size of 0, the mark at which copy_headings stops.
    records->push_back(Record{});
    return converted(to, records->data());
}
// A template argument must be the address of an object and cannot be a string literal, hence these
// named pointers.
const char *const row_headings_name = "dataRowHeadings";
const char *const col_headings_name = "dataColHeadings";
const char *const col_widths_name = "dataColWidths";
const char *const row_heights_name = "dataRowHeights";

// Xt runs this once, before the first grid is made. XtCacheAll shares one result among all widgets
// that use the same string, so the converted arrays must not be freed with a widget.
void class_initialize()
{
    libDwWidgetsInit();
    XtSetTypeConverter(XtRString, "GridData", convert_grid_data, nullptr, 0, XtCacheAll, nullptr);
    XtSetTypeConverter(XtRString, "DataRowHeadings",
                       convert_pairs<DwGridHeading, DwParseGridHeadings, heading_record, &row_headings_name>, nullptr,
                       0, XtCacheAll, nullptr);
    XtSetTypeConverter(XtRString, "DataColHeadings",
                       convert_pairs<DwGridHeading, DwParseGridHeadings, heading_record, &col_headings_name>, nullptr,
                       0, XtCacheAll, nullptr);
    XtSetTypeConverter(XtRString, "DataColWidths",
                       convert_pairs<DwGridSize, DwParseGridSizes, size_record, &col_widths_name>, nullptr, 0,
                       XtCacheAll, nullptr);
    XtSetTypeConverter(XtRString, "DataRowHeights",
                       convert_pairs<DwGridSize, DwParseGridSizes, size_record, &row_heights_name>, nullptr, 0,
                       XtCacheAll, nullptr);
}

// Widget names from the top shell down to W, joined by dots.
std::string path_of(Widget w)
{
    std::string path = XtName(w);
    for (Widget p = XtParent(w); p; p = XtParent(p))
        path = std::string(XtName(p)) + "." + path;
    return path;
}

// The live grids: initialize adds one and destroy must remove it, because dump_cells visits them
// later through these pointers.
std::vector<Widget> grids;

// Test dump: one line per cell with its place and state, then one per heading with its place
// beside the cells.
void dump_cells(std::ostream &out)
{
    for (Widget w : grids) {
        // Without a window there are no screen coordinates to report.
        if (!XtIsRealized(w))
            continue;
        DwGridState &s = state(w);
        Position rx, ry;
        XtTranslateCoords(w, 0, 0, &rx, &ry);
        const int shadow = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
        auto heading = [&](const char *kind, std::size_t i, XmString text, int x, int y, int width, int height) {
            out << "{\"path\":" << DwTestDumpQuote(path_of(w) + ".heading." + kind + "." + std::to_string(i))
                << ",\"class\":\"DwGridHeading\",\"label\":" << DwTestDumpQuote(text_of(text)) << ",\"" << kind
                << "\":" << i << ",\"x\":" << rx + x << ",\"y\":" << ry + y << ",\"width\":" << width
                << ",\"height\":" << height << "}\n";
        };
        for (std::size_t c = 0; c < s.colHeadings.size(); ++c)
            if (s.colHeadings[c])
                heading("column", c, s.colHeadings[c], s.xs[c], shadow, s.widths[c], s.colHeadingHeight);
        for (std::size_t r = 0; r < s.rowHeadings.size(); ++r)
            if (s.rowHeadings[r])
                heading("row", r, s.rowHeadings[r], shadow, s.ys[r], s.rowHeadingWidth, s.heights[r]);
        for (std::size_t i = 0; i < s.cells.size(); ++i) {
            const Cell &c = s.cells[i];
            // A cell whose place was taken by an earlier one is not shown, and so not written
            // either.
            if (s.at(c.row, c.column) != static_cast<int>(i))
                continue;
            out << "{\"path\":" << DwTestDumpQuote(path_of(w) + ".cell." + std::to_string(i))
                << ",\"class\":\"DwGridCell\",\"label\":" << DwTestDumpQuote(c.text) << ",\"row\":" << c.row
                << ",\"column\":" << c.column << ",\"x\":" << rx + s.xs[c.column] << ",\"y\":" << ry + s.ys[c.row]
                << ",\"width\":" << s.widths[c.column] << ",\"height\":" << s.heights[c.row]
                << ",\"selected\":" << (c.selected ? "true" : "false")
                << ",\"focus\":" << (static_cast<int>(i) == s.focus ? "true" : "false") << "}\n";
        }
    }
}

// Focus moves between widgets of the grid's shell: the focus frame follows.
void focus_moved(Widget, XtPointer client, XtPointer call)
{
    Widget w = static_cast<Widget>(client);
    auto *moved = static_cast<XmFocusMovedCallbackStruct *>(call);
    Widget gadget = XtNameToWidget(w, "gadget");
    // Moves that do not involve this grid's gadget cannot change its focus frame and cause no
    // redraw.
    if (moved->old_focus == gadget || moved->new_focus == gadget)
        redraw(w);
}

Widget shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

// Builds the state, fonts and children, then takes the resources in. The order matters: the state
// comes first because the functions called later reach it through the widget, and the children
// come before the layout, which looks them up by name.
void initialize(Widget request, Widget w, ArgList, Cardinal *)
{
    DwGridPart &p = part(w);
    p.state = new DwGridState;
    // The dump source covers all grids, so the first one registers it for the process.
    static bool dumping = false;
    if (!dumping) {
        dumping = true;
        DwTestDumpAddSource(dump_cells);
    }
    grids.push_back(w);
    if (p.selection_policy == DW_GRID_SINGLE_SELECT || p.selection_policy == DW_GRID_MULTIPLE_SELECT)
        XtOverrideTranslations(w, XtParseTranslationTable(selection_translations));
    XtAddEventHandler(w, KeyPressMask, False, key_pressed, nullptr);
    // Copies are taken of given and default fonts alike, so that destroy can free both without
    // touching what belongs to others.
    for (XmFontList *list : {&p.font, &p.heading_font})
        *list = XmFontListCopy(*list ? *list : XmeGetDefaultRenderTable(w, XmBUTTON_FONTLIST));
    XFontStruct *default_font = nullptr;
    if (!XmeRenderTableGetDefaultFont(p.font, &default_font))
        warn(GRID_NO_DEFAULT_FONT);
    for (const char *name : {"vert_scroll", "horiz_scroll"}) {
        const bool vertical = name[0] == 'v';
        // Created unmanaged; layout_and_scroll_bars shows the bar when it is needed. Traversal is
        // off so that the keyboard focus stays with the gadget.
        Widget bar = XtVaCreateWidget(name, xmScrollBarWidgetClass, w, XmNorientation,
                                      vertical ? XmVERTICAL : XmHORIZONTAL, XmNtraversalOn, False,
                                      XmNnavigationType, XmNONE, XmNhighlightThickness, 1, XmNborderWidth, 0,
                                      XmNshadowThickness, std::max(p.gridline_thickness - 1, 1), XmNuserData, w,
                                      nullptr);
        // Motif reports line, page and end moves through callbacks of their own where these are
        // set, and all lead to scrolled, which just reads the new value.
        for (const char *cb : {XmNvalueChangedCallback, XmNdragCallback, XmNincrementCallback,
                               XmNdecrementCallback, XmNpageIncrementCallback, XmNpageDecrementCallback,
                               XmNtoTopCallback, XmNtoBottomCallback})
            XtAddCallback(bar, cb, scrolled, w);
    }
    // An invisible stand for the keyboard focus, since the cells are no widgets. It has no label,
    // and resize makes it cover the whole window.
    XtVaCreateManagedWidget("gadget", xmLabelGadgetClass, w, XmNmarginWidth, 0, XmNmarginHeight, 0,
                            XmNnavigationType, XmTAB_GROUP, XmNtraversalOn, True, XmNlabelString, nullptr, nullptr);
    // One editor serves all cells and stays unmanaged between edits.
    Widget text = XtVaCreateWidget("text", xmTextWidgetClass, w, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                   XmNshadowThickness, 0, XmNborderWidth, 0, XmNeditMode, XmMULTI_LINE_EDIT,
                                   XmNfontList, p.font, nullptr);
    XtAddCallback(text, XmNvalueChangedCallback, text_modified, w);
    // A multi-line text would insert a line break on Return; here it activates, and so ends the
    // edit.
    XtOverrideTranslations(text, XtParseTranslationTable("<Key>Return: activate()"));
    XtAddCallback(text, XmNactivateCallback, text_activated, w);
    if (Widget shell = shell_of(w))
        XmeAddFocusChangeCallback(shell, focus_moved, w);
    build_cells(w);
    copy_headings(w);
    // This first layout supplies the preferred size used below.
    layout_and_scroll_bars(w);
    // A width or height of 0 in the request means that the creator gave none.
    if (!request->core.width)
        w->core.width = p.pref_width;
    if (!request->core.height)
        w->core.height = p.pref_height;
    // The limit also holds for a size the creator asked for; what does not fit is reached by
    // scrolling.
    w->core.width = std::min<Dimension>(w->core.width, 1100);
    w->core.height = std::min<Dimension>(w->core.height, 900);
    // Laid out again, because columns, visible rows and bars depend on the size just settled.
    layout_and_scroll_bars(w);
}

void realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attributes)
{
    // Asks the server to keep hidden parts of the window, which saves repaints; a server may
    // ignore it.
    if (part(w).want_backing_store) {
        *mask |= CWBackingStore;
        attributes->backing_store = Always;
    }
    // The superclass creates the window that the GC on the next line needs.
    xmManagerWidgetClass->core_class.realize(w, mask, attributes);
    state(w).gc = XCreateGC(XtDisplay(w), XtWindow(w), 0, nullptr);
}

void resize(Widget w)
{
    Widget gadget = XtNameToWidget(w, "gadget");
    XtConfigureWidget(gadget, 0, 0, XtWidth(w), XtHeight(w), 0);
    // A new size starts again at the top left, where automatic layout may have moved the cells to
    // other places.
    state(w).topRow = state(w).leftColumn = 0;
    layout_and_scroll_bars(w);
    redraw(w);
}

void destroy(Widget w)
{
    DwGridPart &p = part(w);
    // Frees the label copies of the last call data, which the state's destructor would not do.
    copies_of(w, {});
    for (Cell &c : p.state->cells)
        XmStringFree(c.label);
    // The shell may outlive the grid and would otherwise call focus_moved with a dead widget.
    if (Widget shell = shell_of(w))
        XmeRemoveFocusChangeCallback(shell, focus_moved, w);
    free_headings(p.state->rowHeadingList);
    free_headings(p.state->colHeadingList);
    if (p.state->gc)
        XFreeGC(XtDisplay(w), p.state->gc);
    XmFontListFree(p.font);
    XmFontListFree(p.heading_font);
    grids.erase(std::remove(grids.begin(), grids.end(), w), grids.end());
    // Last, since the lines above still use the state.
    delete p.state;
}

// Takes over changed resources. New cells, a changed font or a change of automatic layout rebuild
// the cells and so drop selection and focus; other changes just lay out and draw again.
Boolean set_values(Widget old, Widget, Widget w, ArgList args, Cardinal *count)
{
    DwGridPart &o = part(old);
    DwGridPart &p = part(w);
    bool rebuild = p.grid_data != o.grid_data || p.auto_layout != o.auto_layout;
    for (Cardinal i = 0; i < *count; ++i) {
        // Setting numSelectedCells to 0 is the way to clear the selection without a callback.
        // Other values have no effect, since the real count is written back below.
        if (std::strcmp(args[i].name, "numSelectedCells") == 0 && args[i].value == 0)
            clear_selection(w);
        rebuild = rebuild || std::strcmp(args[i].name, "gridData") == 0;  // the same array may hold new cells
    }
    p.num_selected = static_cast<int>(state(w).selection.size());
    // Not settable: get_values_hook computes the value on each request.
    p.selected_cells = o.selected_cells;
    if (p.font != o.font) {
        // The grid takes its own copy and frees the one it held before, as destroy expects.
        p.font = XmFontListCopy(p.font);
        XmFontListFree(o.font);
        XtVaSetValues(text_child(w), XmNfontList, p.font, nullptr);
        // Label sizes were measured with the old font.
        rebuild = true;
    }
    if (p.heading_font != o.heading_font) {
        p.heading_font = XmFontListCopy(p.heading_font);
        XmFontListFree(o.heading_font);
    }
    // The bars' shadow is one less than the grid line and at least 1: a line of 3 gives 2, a line
    // of 0 gives 1. The same rule holds in initialize.
    if (p.gridline_thickness != o.gridline_thickness)
        for (const char *name : {"vert_scroll", "horiz_scroll"})
            XtVaSetValues(XtNameToWidget(w, name), XmNshadowThickness, std::max(p.gridline_thickness - 1, 1), nullptr);
    const bool headed = p.row_headings != o.row_headings || p.col_headings != o.col_headings ||
                        p.col_widths != o.col_widths || p.row_heights != o.row_heights;
    if (rebuild) {
        build_cells(w);
        // New cells keep only the headings and sizes given with them.
        auto given = [&](const char *name) {
            for (Cardinal i = 0; i < *count; ++i)
                if (std::strcmp(args[i].name, name) == 0)
                    return true;
            return false;
        };
        // This also applies when the rebuild comes from a new font or from autoLayout: to keep
        // headings and sizes, give them in the same call.
        if (!given("dataRowHeadings"))
            p.row_headings = nullptr;
        if (!given("dataColHeadings"))
            p.col_headings = nullptr;
        if (!given("dataColWidths"))
            p.col_widths = nullptr;
        if (!given("dataRowHeights"))
            p.row_heights = nullptr;
    }
    if (rebuild || headed)
        copy_headings(w);
    layout_and_scroll_bars(w);
    // Setting both width and height to 0 asks for the preferred size, which the layout above has
    // just computed.
    if (!w->core.width && !w->core.height) {
        w->core.width = p.pref_width;
        w->core.height = p.pref_height;
    }
    w->core.width = std::min<Dimension>(w->core.width, 1100);
    w->core.height = std::min<Dimension>(w->core.height, 900);
    layout_and_scroll_bars(w);
    redraw(w);
    // redraw has already asked for an exposure, so Xt need not cause another.
    return False;
}

void get_values_hook(Widget w, ArgList args, Cardinal *count)
{
    DwGridState &s = state(w);
    // Xt passes the address to fill in. The array is null when nothing is selected and lasts until
    // the next callback or query on this grid.
    for (Cardinal i = 0; i < *count; ++i)
        if (std::strcmp(args[i].name, "selectedCells") == 0)
            *reinterpret_cast<DwGridCellData ***>(args[i].value) = copies_of(w, s.selection);
}

// Agrees just to a proposal of exactly the preferred width and height, and otherwise answers with
// that size as a compromise. The size is the one of the last layout.
XtGeometryResult query_geometry(Widget w, XtWidgetGeometry *request, XtWidgetGeometry *reply)
{
    DwGridPart &p = part(w);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = p.pref_width;
    reply->height = p.pref_height;
    if ((request->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) && request->width == p.pref_width &&
        request->height == p.pref_height)
        return XtGeometryYes;
    return XtGeometryAlmost;
}

// Tells a child that its request is settled without changing anything: the grid alone places its
// children, with XtConfigureWidget.
XtGeometryResult geometry_manager(Widget, XtWidgetGeometry *, XtWidgetGeometry *) { return XtGeometryDone; }

void insert_child(Widget child)
{
    Widget w = XtParent(child);
    // The four are the two bars, the gadget and the text made in initialize, so this number must
    // follow if initialize makes another child. Xt's error handler normally ends the program here.
    if (reinterpret_cast<CompositeWidget>(w)->composite.num_children >= 4) {
        String params[] = {w->core.widget_class->core_class.class_name};
        Cardinal n = 1;
        XtAppErrorMsg(XtWidgetToApplicationContext(w), str("childError"), str("number"), str("WidgetError"),
                      str("Applications cannot add children to %s widgets"), params, &n);
    }
    reinterpret_cast<CompositeWidgetClass>(xmManagerWidgetClass)->composite_class.insert_child(child);
}

#define OFFSET(field) XtOffsetOf(DwGridRec, grid.field)
#define CALLBACK(name, field) \
    {str(name), str(XtCCallback), str(XtRCallback), sizeof(XtCallbackList), OFFSET(field), XmRImmediate, nullptr}
// XmRImmediate takes the default from the pointer value itself, hence the cast of a plain number.
#define DIMENSION(name, cls, field, dflt) \
    {str(name), str(cls), str(XmRDimension), sizeof(Dimension), OFFSET(field), XmRImmediate, \
     reinterpret_cast<XtPointer>(dflt)}
#define FLAG(name, cls, field, dflt) \
    {str(name), str(cls), str(XmRBoolean), sizeof(Boolean), OFFSET(field), XmRImmediate, reinterpret_cast<XtPointer>(dflt)}
#define POINTER(name, cls, type, field) \
    {str(name), str(cls), str(type), sizeof(XtPointer), OFFSET(field), XmRImmediate, nullptr}
// The names are also compared as literals in set_values and get_values_hook, so a renamed resource
// must change there too. prefWidth and prefHeight serve as output, since each layout overwrites
// them.
XtResource resources[] = {
    {str(XmNshadowThickness), str(XmCShadowThickness), str(XmRDimension), sizeof(Dimension),
     XtOffsetOf(DwGridRec, manager.shadow_thickness), XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str(XmNscrollBarDisplayPolicy), str(XmCScrollBarDisplayPolicy), str(XmRScrollBarDisplayPolicy),
     sizeof(unsigned char), OFFSET(scroll_bar_policy), XmRImmediate, reinterpret_cast<XtPointer>(XmSTATIC)},
    DIMENSION("minCellWidth", "MinCellWidth", min_cell_width, 0),
    FLAG("displayEmptyCells", "DisplayEmptyCells", display_empty_cells, False),
    FLAG("wantBackingStore", "WantBackingStore", want_backing_store, True),
    {str("numSelectedCells"), str("NumSelectedCells"), str(XmRInt), sizeof(int), OFFSET(num_selected), XmRImmediate,
     nullptr},
    POINTER("selectedCells", "SelectedCells", XmRPointer, selected_cells),
    FLAG("autoLayout", "AutoLayout", auto_layout, False),
    DIMENSION("fixedCellWidth", "FixedDimension", fixed_width, 0),
    DIMENSION("fixedCellHeight", "FixedDimension", fixed_height, 0),
    {str("selectionPolicy"), str("SelectionPolicy"), str(XmRSelectionPolicy), sizeof(unsigned char),
     OFFSET(selection_policy), XmRImmediate, reinterpret_cast<XtPointer>(XmSINGLE_SELECT)},
    CALLBACK("defaultActionCallback", default_action),
    CALLBACK("singleSelectionCallback", single_selection),
    CALLBACK("multipleSelectionCallback", multiple_selection),
    CALLBACK("extendedSelectionCallback", extended_selection),
    CALLBACK("browseSelectionCallback", browse_selection),
    CALLBACK("textChangedCallback", text_changed),
    DIMENSION("cellSpacing", "CellSpacing", cell_spacing, 0),
    DIMENSION("highlightThickness", "HighlightThickness", highlight_thickness, 2),
    DIMENSION("gridlineThickness", "GridlineThickness", gridline_thickness, 0),
    {str("shadowType"), str("ShadowType"), str(XmRShadowType), sizeof(unsigned char), OFFSET(shadow_type),
     XmRImmediate, reinterpret_cast<XtPointer>(XmSHADOW_IN)},
    {str("gridlineType"), str("GridlineType"), str(XmRShadowType), sizeof(unsigned char), OFFSET(gridline_type),
     XmRImmediate, reinterpret_cast<XtPointer>(XmSHADOW_IN)},
    POINTER("headingFontList", XmCFontList, XmRFontList, heading_font),
    POINTER(XmNfontList, XmCFontList, XmRFontList, font),
    POINTER("gridData", "GridData", "GridData", grid_data),
    POINTER("dataRowHeadings", "DataRowHeadings", "DataRowHeadings", row_headings),
    POINTER("dataColHeadings", "DataColHeadings", "DataColHeadings", col_headings),
    POINTER("dataColWidths", "DataColWidths", "DataColWidths", col_widths),
    POINTER("dataRowHeights", "DataRowHeights", "DataRowHeights", row_heights),
    DIMENSION("prefWidth", "PrefWidth", pref_width, 0),
    DIMENSION("prefHeight", "PrefHeight", pref_height, 0),
};
#undef POINTER
#undef FLAG
#undef DIMENSION
#undef CALLBACK
#undef OFFSET
}

// Positional records in the order of the Xt and Motif class parts. Maximal exposure compression
// merges pending exposures into one call, which suits expose since it repaints everything.
DwGridClassRec dwGridClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        str("DwGrid"),
        sizeof(DwGridRec),
        class_initialize,
        nullptr,
        False,
        initialize,
        nullptr,
        realize,
        actions,
        XtNumber(actions),
        resources,
        XtNumber(resources),
        NULLQUARK,
        True,
        XtExposeCompressMaximal,
        True,
        False,
        destroy,
        resize,
        expose,
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        get_values_hook,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        const_cast<char *>(class_translations),
        query_geometry,
        nullptr,
        nullptr,
    },
    {geometry_manager, XtInheritChangeManaged, insert_child, XtInheritDeleteChild, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {nullptr},
};

WidgetClass dwGridWidgetClass = reinterpret_cast<WidgetClass>(&dwGridClassRec);

int DwGridGetCellExtent(Widget grid, DwGridCellData *record, Dimension *width, Dimension *height)
{
    *width = *height = 0;
    // Needs a label as well as a picture; without either the result is 0 and both sizes stay 0.
    if (!grid || !XtIsSubclass(grid, dwGridWidgetClass) || !record || !record->label || !record->picture)
        return 0;
    // A temporary cell that borrows the record's label; as Cell frees nothing, the label stays the
    // caller's. The size is that of the content, without the frame.
    Cell c;
    c.label = record->label;
    c.picture = record->picture;
    measure(grid, c);
    *width = static_cast<Dimension>(c.width);
    *height = static_cast<Dimension>(c.height);
    return 1;
}

int DwGridGetGridApproxWidth(Widget grid, DwGridCellData *record, int columns, Dimension *width, Dimension *cellWidth,
                             Dimension *cellHeight)
{
    if (!DwGridGetCellExtent(grid, record, cellWidth, cellHeight))
        return 0;
    // The bar counts even while it is unmanaged. With no row headings, a bar of 15, shadow 2 and
    // four columns of 60 without spacing, the width is 15 + 4 + 240 + 9 = 268.
    const int shadow = reinterpret_cast<XmManagerWidget>(grid)->manager.shadow_thickness;
    Widget vbar = XtNameToWidget(grid, "vert_scroll");
    *width = static_cast<Dimension>(state(grid).rowHeadingWidth + XtWidth(vbar) + 2 * shadow +
                                    columns * (*cellWidth + part(grid).cell_spacing) + 9);
    return 1;
}

// Replaces or adds single cells without a rebuild, so selection, focus and scrolling survive.
// Refused in automatic layout, where the place in a record has no meaning. A null record ends the
// list early.
int DwGridOverrideData(Widget grid, DwGridCellData **records, int count)
{
    if (!grid || !XtIsSubclass(grid, dwGridWidgetClass) || !records || count <= 0 || part(grid).auto_layout)
        return 0;
    DwGridState &s = state(grid);
    for (int i = 0; i < count && records[i]; ++i) {
        const DwGridCellData &d = *records[i];
        const int index = s.at(d.row, d.column);
        // The table does not grow here: records outside the rows and columns of the last layout
        // are skipped.
        if (d.row < 0 || d.column < 0 || d.row >= s.rows || d.column >= s.columns)
            continue;
        Cell c = cell_of(grid, d);
        // The table is not updated inside the loop, so two records for one empty place are both
        // added and the layout shows the first. On a filled place the later record wins.
        if (index < 0) {
            s.cells.push_back(c);
            continue;
        }
        Cell &old = s.cells[static_cast<std::size_t>(index)];
        // The cell keeps its index, so just the flag has to be carried over for the selection list
        // to stay right.
        c.selected = old.selected;
        XmStringFree(old.label);
        old = c;
    }
    layout_and_scroll_bars(grid);
    redraw(grid);
    return 1;
}

int DwGridGotoCell(Widget grid, XmString label, char **picture, Boolean focus, Boolean select)
{
    if (!grid || !XtIsSubclass(grid, dwGridWidgetClass))
        return 0;
    DwGridState &s = state(grid);
    // The first match down the columns wins.
    for (int index : column_order(s)) {
        const Cell &c = s.cells[static_cast<std::size_t>(index)];
        const bool same_label = (!c.label && !label) || (c.label && label && XmStringCompare(c.label, label));
        // Pictures match by address, so the caller must pass the same XPM data as in the cell and
        // not a copy.
        if (!same_label || c.picture != picture)
            continue;
        show_cell(grid, index);
        XmProcessTraversal(XtNameToWidget(grid, "gadget"), XmTRAVERSE_CURRENT);
        if (focus)
            s.focus = index;
        redraw(grid);
        // Works as a single click, callback included, so a cell that is already selected becomes
        // deselected.
        if (select)
            select_cell(grid, index, 1, nullptr);
        return 1;
    }
    return 0;
}
