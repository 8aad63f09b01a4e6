/*
 * Turns the text forms of grid data, headings and sizes into structs, and does the grid's layout,
 * scroll-bar and search arithmetic, with no state kept between calls. The three text parsers share
 * ItemReader, which walks a text of bracketed items one field at a time. A parser stops at the
 * first bad item and returns the items before it with a message number.
 */
#include "GridModel.h"

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <optional>

#include "DwCat.h"

namespace {
std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// Reads a text of parenthesised, comma-separated items field by field.
class ItemReader {
public:
    // A null text reads as an empty one, so more() is false at once and a parser returns no items
    // and no warning.
    explicit ItemReader(const char *text) : s_(trim(text ? text : "")) {}
    // Skips blanks and tabs; false at the end of the text.
    bool more()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
        return i_ < s_.size();
    }
    // Call it only after more() returned true, since it reads the character at i_ without a range
    // test.
    bool open()
    {
        if (s_[i_] != '(')
            return false;
        ++i_;
        return true;
    }
    // The trimmed field up to STOP, moving past it; none when STOP does not follow.
    std::optional<std::string> field(char stop)
    {
        // The first STOP wins, so a field that ends at a comma cannot contain one. On failure i_
        // stays where it was.
        const auto end = s_.find(stop, i_);
        if (end == std::string::npos)
            return std::nullopt;
        std::string f = trim(s_.substr(i_, end - i_));
        i_ = end + 1;
        return f;
    }

private:
    std::string s_;
    std::string::size_type i_ = 0;
};

bool is_nil(const std::string &s) { return s.empty() || s == "nil" || s == "NIL"; }

// Reads "(" text "," index ")" items; SIZE: the text is a size that must be > 0.
DwGridPairsParse parse_pairs(const char *text, bool size)
{
    DwGridPairsParse r;
    ItemReader in(text);
    // Works on the result by reference. An item is pushed only once it is complete, so the
    // returned list never holds the failing one.
    auto fail = [&r](int number) {
        r.warning = number;
        return r;
    };
    while (in.more()) {
        if (!in.open())
            return fail(size ? SIZES_MISSING_OPEN : HEADING_MISSING_OPEN);
        auto first = in.field(',');
        if (!first)
            return fail(size ? SIZES_MISSING_COMMA : HEADING_MISSING_COMMA);
        DwGridPair p;
        if (size) {
            if (first->empty())
                return fail(SIZES_NO_VALUE);
            // atoi gives 0 for a text that is no number, so the test below rejects "abc" as well
            // as "0" and "-5".
            p.value = std::atoi(first->c_str());
            if (p.value <= 0)
                return fail(SIZES_NOT_POSITIVE);
        } else {
            if (first->empty())
                return fail(HEADING_NO_HEADING);
            p.text = *first;
        }
        auto index = in.field(')');
        if (!index)
            return fail(size ? SIZES_NO_CLOSE : HEADING_NO_CLOSE);
        // An empty index counts as 0: "(40,)" is size 40 for index 0, and "(40,2)" size 40 for
        // index 2.
        p.index = std::atoi(index->empty() ? "0" : index->c_str());
        if (size && p.index < 0)
            return fail(SIZES_NEGATIVE_INDEX);
        r.items.push_back(p);
    }
    return r;
}
}

// Reads label, picture, editable, row, column, fill, text colour and data, in that order. "(Open,
// nil, 1, 0, 2, , red, 7)" gives an editable cell "Open" at row 0, column 2, without a picture,
// with the grid's fill, red text and data 7.
DwGridDataParse DwParseGridData(const char *text)
{
    DwGridDataParse r;
    ItemReader in(text);
    auto fail = [&r](int number) {
        r.warning = number;
        return r;
    };
    while (in.more()) {
        if (!in.open())
            return fail(GRIDDATA_MISSING_OPEN);
        DwGridItem item;
        auto label = in.field(',');
        if (!label)
            return fail(GRIDDATA_MISSING_COMMA);
        item.hasLabel = !(label->empty() || *label == "nil" || *label == "NIL");
        if (item.hasLabel)
            item.label = *label;
        auto picture = in.field(',');
        if (!picture)
            return fail(GRIDDATA_NO_COMMA_PICTURE);
        if (!is_nil(*picture))
            item.picture = *picture;
        auto editable = in.field(',');
        if (!editable)
            return fail(GRIDDATA_NO_COMMA_EDITABLE);
        // An empty field passes and means not editable; other words, such as "yes", end the parse.
        if (*editable != "" && *editable != "0" && *editable != "1")
            return fail(GRIDDATA_EDITABLE);
        item.editable = *editable == "1";
        auto row = in.field(',');
        if (!row)
            return fail(GRIDDATA_NO_COMMA_ROW);
        if (row->empty())
            return fail(GRIDDATA_NO_ROW);
        item.row = std::atoi(row->c_str());
        auto column = in.field(',');
        if (!column)
            return fail(GRIDDATA_NO_COMMA_COLUMN);
        if (column->empty())
            return fail(GRIDDATA_NO_COLUMN);
        item.column = std::atoi(column->c_str());
        auto fill = in.field(',');
        if (!fill)
            return fail(GRIDDATA_NO_COMMA_FILL);
        if (!is_nil(*fill))
            item.fill = *fill;
        auto colour = in.field(',');
        if (!colour)
            return fail(GRIDDATA_NO_COMMA_TEXT);
        if (!is_nil(*colour))
            item.text = *colour;
        auto data = in.field(')');
        if (!data)
            return fail(GRIDDATA_NO_CLOSE);
        item.data = std::atoi(data->c_str());
        r.items.push_back(item);
    }
    return r;
}

DwGridPairsParse DwParseGridHeadings(const char *text) { return parse_pairs(text, false); }
DwGridPairsParse DwParseGridSizes(const char *text) { return parse_pairs(text, true); }

DwGridLayout DwGridAutoLayout(int count, int fitRows, int fitColumns)
{
    DwGridLayout l;
    fitRows = std::max(fitRows, 1);
    fitColumns = std::max(fitColumns, 1);
    if (count <= 0)
        return l;
    // With 5 cells in 3 by 4 places, i % 3 and i / 3 give (0,0), (1,0), (2,0), (0,1), (1,1): 3
    // rows and 2 columns.
    if (count < fitRows * fitColumns) {
        for (int i = 0; i < count; ++i)
            l.places.emplace_back(i % fitRows, i / fitRows);
        l.rows = std::min(count, fitRows);
        l.columns = (count + fitRows - 1) / fitRows;
        return l;
    }
    // With 14 cells and 4 columns, base is 3 and longer is 2, so the columns take 4, 4, 3 and 3
    // cells and there are 4 rows.
    const int base = count / fitColumns, longer = count % fitColumns;
    for (int c = 0; c < fitColumns; ++c)
        for (int r = 0; r < base + (c < longer ? 1 : 0); ++r)
            l.places.emplace_back(r, c);
    l.rows = base + (longer ? 1 : 0);
    l.columns = fitColumns;
    return l;
}

int DwGridFit(int available, int size, int spacing)
{
    const int step = size + spacing;
    // Size 30 with spacing 5 fits twice into 100. A step of 0 or less gives 1 and avoids dividing
    // by zero.
    return step > 0 ? std::max(available / step, 1) : 1;
}

// Start 2, sizes 10 and 20 and spacing 3 give offsets 2 and 15.
std::vector<int> DwGridOffsets(int start, const std::vector<int> &sizes, int spacing)
{
    std::vector<int> offsets;
    int at = start;
    for (int size : sizes) {
        offsets.push_back(at);
        at += size + spacing;
    }
    return offsets;
}

bool DwGridNeedsScrollBar(bool staticPolicy, int count, int visible)
{
    return staticPolicy || (count >= 2 && visible < count);
}

int DwGridSearch(const std::vector<std::string> &labels, int from, char key)
{
    const int n = static_cast<int>(labels.size());
    for (int step = 1; step <= n; ++step) {
        // A negative FROM starts at index 0. With 3 labels and FROM 1 the order is 2, 0, 1, so the
        // label at FROM is tried last. An empty list never reaches the modulo.
        const int i = ((from < 0 ? -1 : from) + step) % n;
        if (!labels[i].empty() && labels[i][0] == key)
            return i;
    }
    return -1;
}
