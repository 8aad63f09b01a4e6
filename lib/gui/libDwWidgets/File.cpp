/*
 * Implements a Motif manager widget that lists a directory in a grid and lets the user pick names,
 * move between directories and set a filter. Grid, text field and buttons lead either to
 * run_callbacks, which reports to the application, or to change_directory, which reads the
 * directory unless the application has taken that over. read_directory fills the private state and
 * display then copies it to the children, in that order. Requests of children, changes of
 * management and realization meet in fit, which computes the size, asks the parent for it and
 * places the rows.
 */
#include <Xm/DialogS.h>
#include <Xm/DrawP.h>
#include <Xm/LabelG.h>
#include <Xm/ManagerP.h>
#include <Xm/PushB.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/XmP.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DwCat.h"
#include "DwDialog.h"
#include "DwGeometry.h"
#include "DwHelp.h"
#include "DwPath.h"
#include "FileP.h"
#include "FileModel.h"
#include "Grid.h"
#include "ScrolledLabel.h"

namespace {
String str(const char *s) { return const_cast<String>(s); }
// The caller frees the result with XmStringFree.
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

struct Entry {
    bool selected = false;
    std::string name;
    // Borrowed from the widget's picture set or from the application; it is not freed here.
    char **picture = nullptr;
    unsigned char kind = DW_FILE_PLAIN;
};

}

// The C++ members live outside the widget record because Xt allocates and copies records as plain
// bytes. The old and new records in set_values therefore share one state; initialize creates it
// and destroy deletes it.
struct DwFileState {
    std::string directory, filter;  // resolved
    std::vector<Entry> entries;
    // Switched on by DwFileFilterSCCS and not switched off again, so later directory changes keep
    // looking for SCCS files.
    bool sccs = false;
    Widget workArea = nullptr;
    // Set while the widget makes its own children, so that insert_child does not take one of them
    // for the work area.
    bool building = false;
    Widget instigator = nullptr;  // the child whose geometry request is being handled
    // Indexed by the DW_FILE_ codes; a slot without a child stays null.
    Widget children[18] = {};
    // Own their label strings, which display and destroy free.
    std::vector<DwGridCellData> cells;
    // Points into cells and ends with null, so it must be rebuilt whenever cells changes.
    std::vector<DwGridCellData *> cellPointers;
};

namespace {
DwFilePart &part(Widget w) { return reinterpret_cast<DwFileWidget>(w)->file; }
DwFileState &state(Widget w) { return *part(w).state; }
Widget child(Widget w, int code) { return state(w).children[code]; }

// These numbers index the widget's labels, label_defaults and label_children alike, so the three
// must keep the same order.
enum { L_DIRECTORY, L_FILTER, L_NAME, L_OK, L_APPLY, L_UPDATE, L_CANCEL, L_HELP, L_MESSAGE };
const int label_defaults[9][2] = {{dw_set_file, FILE_DIRECTORY_LABEL}, {dw_set_file, FILE_FILTER_LABEL},
                                  {dw_set_file, FILE_NAME_LABEL},      {dw_set_buttons, BTN_OK},
                                  {dw_set_buttons, BTN_APPLY},         {dw_set_buttons, BTN_UPDATE},
                                  {dw_set_buttons, BTN_CANCEL},        {dw_set_buttons, BTN_HELP},
                                  {0, 0}};

// The child showing each label string.
const int label_children[9] = {DW_FILE_DIRECTORY_LABEL, DW_FILE_FILTER_LABEL, DW_FILE_TEXT_LABEL,
                               DW_FILE_OK_BUTTON,       DW_FILE_APPLY_BUTTON, DW_FILE_UPDATE_BUTTON,
                               DW_FILE_CANCEL_BUTTON,   DW_FILE_HELP_BUTTON,  DW_FILE_MESSAGE};

std::string text_field(Widget w)
{
    char *s = XmTextFieldGetString(child(w, DW_FILE_TEXT));
    char *t = NewStrNoWhite(s);
    std::string r = t ? t : "";
    // Two allocators meet here: NewStrNoWhite uses malloc, while the text field's string belongs
    // to XtFree.
    std::free(t);
    XtFree(s);
    return r;
}

void set_text_field(Widget w, const std::string &text)
{
    XmTextFieldSetString(child(w, DW_FILE_TEXT), const_cast<char *>(text.c_str()));
}

void set_line(Widget line, const std::string &text)
{
    XmString s = xm(text.c_str());
    XtVaSetValues(line, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// Also rings the bell, as DwFileUpdateMessageLabel does for a text that is not null.
void message(Widget w, int number) { DwFileUpdateMessageLabel(w, DwCatText(dw_set_file, number)); }

std::string joined(const std::string &dir, const std::string &name)
{
    // The root already ends in a slash; without this case its entries would be named "//name".
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The directory TEXT names, qualified against CURRENT (the working directory when that is
// empty or "."), expanded, canonicalised and without its quoting; empty when it is too long.
std::string qualified(const std::string &current, const std::string &text)
{
    std::string dir = text;
    // A text that begins with /, ~ or $ stands on its own; with CURRENT "/usr", "lib" becomes
    // "/usr/lib".
    if (dir.empty() || (dir[0] != '/' && dir[0] != '~' && dir[0] != '$')) {
        std::string base = current;
        if (base.empty() || base == ".") {
            char cwd[DW_PATH_MAX];
            if (!::getcwd(cwd, sizeof cwd))
                return "";
            base = cwd;
        }
        // An empty text or "." means the base itself and adds no component.
        dir = dir.empty() || dir == "." ? base : joined(base, dir);
    }
    if (dir.size() >= static_cast<std::size_t>(DW_PATH_MAX))
        return "";
    char expanded[DW_PATH_MAX], canonical[DW_PATH_MAX];
    // Expansion comes first so that ".." is resolved against real directories: with A set to /usr,
    // "$A/../x" becomes "/usr//../x" and then "/x". Quotes go last, because expansion must still
    // see them to leave quoted parts alone.
    if (DwExpandPath(dir.c_str(), expanded, sizeof expanded) != 0)
        return "";
    DwCanonicalizePath(expanded, canonical);
    std::string r = StripShellQuotes(canonical);
    // Trailing slashes would double in joined; the root keeps its only one.
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r;
}

std::string qualify(Widget w, const std::string &text) { return qualified(state(w).directory, text); }

// The filter TEXT expanded; "*" when the expansion does not fit.
std::string expanded_filter(const char *text)
{
    char expanded[DW_PATH_MAX];
    return DwExpandPath(text ? text : "*", expanded, sizeof expanded) == 0 ? expanded : "*";
}

// The names in directory DIR; none when it cannot be opened.
std::vector<std::string> names_in(const std::string &dir)
{
    // Holds "." and ".." as well, so a readable directory normally gives at least two names.
    // read_directory relies on this to tell an empty directory from an unreadable one.
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return names;
    while (struct dirent *e = ::readdir(d))
        names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

// The listing's order: ".." first, then by name (strcoll in a multibyte locale).
bool name_before(const char *a, const char *b)
{
    const bool aUp = std::strcmp(a, "..") == 0, bUp = std::strcmp(b, "..") == 0;
    // Two ".." compare as equal, which std::sort needs: an element must not come before itself.
    if (aUp || bUp)
        return aUp && !bUp;
    return (MB_CUR_MAX > 1 ? std::strcoll(a, b) : std::strcmp(a, b)) < 0;
}

// The picture of an entry of KIND named NAME.
char **picture_of_kind(Widget w, int kind, const std::string &name)
{
    switch (kind) {
    case DW_FILE_DIRECTORY: return DwFileGetXpmData(w, name == ".." ? 2 : 1);
    case DW_FILE_PLAIN: return DwFileGetXpmData(w, 0);
    case DW_FILE_CHECKED_OUT: return DwFileGetXpmData(w, 3);
    case DW_FILE_SCCS: return DwFileGetXpmData(w, 4);
    // A broken entry has no picture.
    default: return nullptr;
    }
}

std::string base_name(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void display(Widget w)
{
    DwFilePart &p = part(w);
    DwFileState &s = state(w);
    set_line(child(w, DW_FILE_DIRECTORY_LINE), s.directory);
    // The bare "*" is shown as words; s.filter itself keeps the pattern.
    set_line(child(w, DW_FILE_FILTER_LINE), s.filter == "*" ? p.all_files : s.filter);
    for (DwGridCellData &c : s.cells)
        XmStringFree(c.label);
    s.cells.clear();
    s.cellPointers.clear();
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const Entry &e = s.entries[i];
        // The last field is the index into entries. The grid hands the cell back in its callbacks,
        // where the index finds the entry again, so entries and cells must be replaced together.
        s.cells.push_back({xm(e.name == ".." ? p.go_up : e.name.c_str()), e.picture, nullptr, nullptr, 0, 0, False,
                           static_cast<int>(i)});
    }
    // Pointers are taken in a second pass because push_back may move the cells while the vector
    // grows.
    for (DwGridCellData &c : s.cells)
        s.cellPointers.push_back(&c);
    // Ends the list; cells_selected reads its call data up to null in the same way.
    s.cellPointers.push_back(nullptr);
    XtVaSetValues(child(w, DW_FILE_GRID), "gridData", s.cellPointers.data(), nullptr);
}

// Reads DIRECTORY (SCCS kinds when SCCS): 0, or -1 after a message with nothing changed.
int read_directory(Widget w, const std::string &directory, bool sccs)
{
    DwFilePart &p = part(w);
    DwFileState &s = state(w);
    TurnOnHourGlass(w);
    // Resolved against the directory still shown, which is not replaced before the end of this
    // function.
    const std::string dir = qualify(w, directory);
    const std::vector<std::string> names = dir.empty() ? std::vector<std::string>{} : names_in(dir);
    if (names.empty()) {
        TurnOffHourGlass(w);
        message(w, FILE_CANNOT_READ);
        return -1;
    }
    const std::string filter = expanded_filter(p.current_filter);
    std::vector<std::string> sccsNames;
    if (sccs) {
        sccsNames = names_in(joined(dir, "SCCS"));
        if (sccsNames.empty()) {
            // Without SCCS files the listing goes on with plain kinds. Only the argument is
            // cleared, so the next directory is tried again.
            message(w, FILE_NO_SCCS_DIRECTORY);
            sccs = false;
        }
    }
    std::vector<Entry> entries;
    bool broken = false;
    for (const std::string &name : names) {
        struct stat st;
        // stat follows links, so a link to nowhere is left out. "." is not listed, nor is ".." at
        // the root, where there is nothing above.
        if (::stat(joined(dir, name).c_str(), &st) != 0 || name == "." || (name == ".." && dir == "/"))
            continue;
        Entry e;
        e.name = name;
        // Directories skip the filter and the test for hidden names, so "*.c" still leaves a way
        // into subdirectories.
        if (S_ISDIR(st.st_mode)) {
            e.kind = DW_FILE_DIRECTORY;
        } else {
            if (!DwFilePasses(filter, name, p.show_hidden))
                continue;
            e.kind = static_cast<unsigned char>(sccs ? DwFileSccsKind(sccsNames, name) : DW_FILE_PLAIN);
            // Remembered for one message after the loop instead of one, with its bell, for each
            // file.
            broken = broken || e.kind == DW_FILE_BROKEN;
        }
        e.picture = picture_of_kind(w, e.kind, name);
        entries.push_back(e);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return name_before(a.name.c_str(), b.name.c_str()); });
    // The state changes only from here on; the failure above returns with the previous listing
    // intact.
    s.entries = entries;
    s.directory = dir;
    s.filter = filter;
    if (broken)
        message(w, FILE_MISSING_S_FILE);
    TurnOffHourGlass(w);
    return 0;
}

// Runs LIST with a callback structure of REASON for the name field and DIRECTORY; then the
// grid's selection is cleared unless KEEP_SELECTION (a selection being made).
void run_callbacks(Widget w, XtCallbackList list, int reason, const std::string &directory,
                   bool keep_selection = false)
{
    DwFileState &s = state(w);
    const std::string value = text_field(w);
    std::vector<std::string> words;
    // Splits at blanks and qualifies relative words: "a  /b" in directory /d gives "/d/a" and
    // "/b". The empty word between two blanks is skipped.
    for (std::string::size_type i = 0; i < value.size();) {
        const auto end = value.find(' ', i);
        std::string word = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!word.empty())
            words.push_back(word[0] == '/' ? word : joined(s.directory, word));
        if (end == std::string::npos)
            break;
        i = end + 1;
    }
    // Taken once WORDS is complete, since its growth could move the strings.
    std::vector<char *> values;
    for (std::string &word : words)
        values.push_back(word.data());
    std::string dir = directory.empty() ? s.directory : directory;
    // The structure points at local strings, so a callback must copy what it wants to keep. An
    // empty field is reported as a null value with no words.
    DwFileCallbackStruct cb{reason, nullptr, value.empty() ? nullptr : const_cast<char *>(value.c_str()),
                            values.data(), static_cast<int>(values.size()), dir.data()};
    XtCallCallbackList(w, list, &cb);
    // Clears the highlight in the grid; the selected flags of the entries are not touched here.
    if (!keep_selection)
        XtVaSetValues(child(w, DW_FILE_GRID), "numSelectedCells", 0, nullptr);
}

void change_directory(Widget w, const std::string &directory)
{
    DwFilePart &p = part(w);
    // With a directory callback the application does the reading, for example by calling
    // DwFileDisplayFiles, and display then shows whatever state the callback left. The callback
    // gets the qualified path.
    if (p.directory_callback) {
        run_callbacks(w, p.directory_callback, XmCR_ACTIVATE, qualify(w, directory));
        display(w);
        return;
    }
    DwFileChangeDirectory(w, directory.c_str());
}

void press_ok(Widget w)
{
    // Null clears the previous message without ringing the bell.
    DwFileUpdateMessageLabel(w, nullptr);
    run_callbacks(w, part(w).ok_callback, XmCR_OK, "");
}

void update(Widget w)
{
    DwFilePart &p = part(w);
    std::string text = text_field(w);
    if (text.empty())
        text = ".";
    // The name of an existing directory is used whole, without being divided into directory and
    // filter.
    if (text[0] == '/' && IsaValidDirectory(text.c_str()))
        return change_directory(w, text);
    DwFileUpdateSplit split = DwFileSplitUpdate(text);
    // Stored before the directory changes, because that reading uses the new filter.
    if (!split.filter.empty()) {
        XtFree(p.current_filter);
        p.current_filter = XtNewString(split.filter.c_str());
    }
    // Only directories starting with / or $ are checked here; a relative one is qualified first
    // and fails in read_directory if it cannot be read.
    if (!split.directory.empty() && (split.directory[0] == '/' || split.directory[0] == '$')) {
        char expanded[DW_PATH_MAX];
        // Tested before the expansion, which would keep the unset name as text and end in the less
        // helpful message about a missing directory.
        if (DwFileUnsetVariable(split.directory))
            return message(w, FILE_UNSET_VARIABLE);
        if (split.directory.size() >= static_cast<std::size_t>(DW_PATH_MAX) ||
            DwExpandPath(split.directory.c_str(), expanded, sizeof expanded) != 0 || !IsaValidDirectory(expanded))
            return message(w, FILE_NO_DIRECTORY);
    }
    // A filter alone reads the current directory again.
    change_directory(w, split.directory.empty() ? state(w).directory : split.directory);
}

void button(Widget b, XtPointer client, XtPointer)
{
    Widget w = XtParent(b);
    DwFilePart &p = part(w);
    DwFileUpdateMessageLabel(w, nullptr);
    // create_children passes the child's code as client data, so one function serves all the
    // buttons.
    switch (static_cast<int>(reinterpret_cast<std::intptr_t>(client))) {
    case DW_FILE_OK_BUTTON: return press_ok(w);
    case DW_FILE_APPLY_BUTTON: return run_callbacks(w, p.apply_callback, XmCR_APPLY, "");
    case DW_FILE_UPDATE_BUTTON: return update(w);
    case DW_FILE_CANCEL_BUTTON: return run_callbacks(w, p.cancel_callback, XmCR_CANCEL, "");
    default:
        // An application's help callback takes the place of the built-in help on the widget's
        // volume and topic.
        if (p.help_callback)
            return run_callbacks(w, p.help_callback, XmCR_HELP, "");
        HelpSvcRequest r{};
        r.volume = p.help_volume;
        r.topic = p.help_topic;
        GeneralHelpOnTopic(w, &r);
    }
}

void name_returned(Widget text, XtPointer, XtPointer)
{
    Widget w = XtParent(text);
    // Return acts by what was typed: a pattern or directory updates the listing, a name presses
    // OK. An unset variable has already been reported by UpdateSyntax and needs nothing more.
    switch (UpdateSyntax(w, text_field(w).c_str())) {
    case DW_SYNTAX_PATTERN:
    case DW_SYNTAX_DIRECTORY: return update(w);
    case DW_SYNTAX_NAME: return press_ok(w);
    default: break;
    }
}

void cells_selected(Widget grid, XtPointer, XtPointer call)
{
    Widget w = XtParent(grid);
    DwFileState &s = state(w);
    DwFileUpdateMessageLabel(w, nullptr);
    // The flags are rebuilt from the complete list of selected cells, not toggled, so cells that
    // lost their selection need no handling.
    for (Entry &e : s.entries)
        e.selected = false;
    std::string names;
    for (auto **c = static_cast<DwGridCellData **>(call); c && *c; ++c) {
        // An index outside the entries means that the grid and the state are out of step; the rest
        // of the list is then ignored.
        if ((*c)->data < 0 || static_cast<std::size_t>((*c)->data) >= s.entries.size()) {
            XtWarning(DwCatText(dw_set_file, FILE_INTERNAL_1));
            break;
        }
        Entry &e = s.entries[static_cast<std::size_t>((*c)->data)];
        e.selected = true;
        // Joined by single blanks, the form that run_callbacks splits again when OK is pressed.
        names += (names.empty() ? "" : " ") + e.name;
    }
    // The field is empty while the file callback runs, so that callback sees a null value; the
    // names are filled in afterwards. The flags are already set, so it can ask
    // DwFileGetSelectedFiles.
    set_text_field(w, "");
    run_callbacks(w, part(w).file_callback, XmCR_ACTIVATE, "", true);
    set_text_field(w, names);
}

void cell_activated(Widget grid, XtPointer, XtPointer call)
{
    Widget w = XtParent(grid);
    DwFileState &s = state(w);
    auto **c = static_cast<DwGridCellData **>(call);
    if (!c || !*c)
        return;
    if ((*c)->data < 0 || static_cast<std::size_t>((*c)->data) >= s.entries.size())
        return XtWarning(DwCatText(dw_set_file, FILE_INTERNAL_2));
    // A copy, because the callbacks below may replace the entries while the name is still needed.
    const Entry e = s.entries[static_cast<std::size_t>((*c)->data)];
    // A directory is entered. Any other entry goes through the file callback, then into the text
    // field, and then OK is pressed with it.
    if (e.kind == DW_FILE_DIRECTORY)
        return change_directory(w, joined(s.directory, e.name));
    set_text_field(w, "");
    run_callbacks(w, part(w).file_callback, XmCR_ACTIVATE, "", true);
    set_text_field(w, e.name);
    press_ok(w);
}

// Creates a managed child and files it in slot CODE, where child finds it. insert_child runs
// inside the creation, before the slot is filled.
Widget make(Widget w, int code, const char *name, WidgetClass cls, std::initializer_list<std::pair<const char *, XtArgVal>> args)
{
    std::vector<Arg> list;
    for (const auto &a : args) {
        Arg arg;
        XtSetArg(arg, const_cast<char *>(a.first), a.second);
        list.push_back(arg);
    }
    Widget c = XtCreateManagedWidget(name, cls, w, list.data(), static_cast<Cardinal>(list.size()));
    state(w).children[code] = c;
    return c;
}

void create_children(Widget w)
{
    DwFilePart &p = part(w);
    DwFileState &s = state(w);
    // Must stay set until the last child exists, or insert_child would adopt the first label as
    // the work area.
    s.building = true;
    auto label = [&](int i) { return reinterpret_cast<XtArgVal>(p.labels[i]); };
    make(w, DW_FILE_DIRECTORY_LABEL, "directoryLabel", xmLabelGadgetClass,
         {{XmNlabelString, label(L_DIRECTORY)}, {XmNalignment, XmALIGNMENT_END}});
    make(w, DW_FILE_DIRECTORY_LINE, "directory", dwScrolledLabelWidgetClass, {{"scrolledAlignment", 2}});
    make(w, DW_FILE_FILTER_LABEL, "filterLabel", xmLabelGadgetClass,
         {{XmNlabelString, label(L_FILTER)}, {XmNalignment, XmALIGNMENT_END}});
    make(w, DW_FILE_FILTER_LINE, "currentFilter", dwScrolledLabelWidgetClass, {{"scrolledAlignment", 0}});
    // The selection policy is fixed here, which is why set_values refuses a later change of
    // multi_select.
    Widget grid = make(w, DW_FILE_GRID, "gridArea", dwGridWidgetClass,
                       {{"minCellWidth", 200}, {"autoLayout", True}, {"gridlineThickness", 0},
                        {"selectionPolicy", p.multi_select ? DW_GRID_MULTIPLE_SELECT : DW_GRID_SINGLE_SELECT},
                        {XmNwidth, 400}, {XmNheight, 200}});
    // Both selection modes deliver a list of cells ending in null, so one handler does for them.
    XtAddCallback(grid, "singleSelectionCallback", cells_selected, nullptr);
    XtAddCallback(grid, "multipleSelectionCallback", cells_selected, nullptr);
    XtAddCallback(grid, "defaultActionCallback", cell_activated, nullptr);
    make(w, DW_FILE_TEXT_LABEL, "textLabel", xmLabelGadgetClass, {{XmNlabelString, label(L_NAME)}});
    Widget text = make(w, DW_FILE_TEXT, "textField", xmTextFieldWidgetClass, {});
    XtAddCallback(text, XmNactivateCallback, name_returned, nullptr);
    make(w, DW_FILE_SEPARATOR, "separator", xmSeparatorGadgetClass, {});
    const struct {
        int code, label;
        const char *name;
    } buttons[] = {{DW_FILE_OK_BUTTON, L_OK, "okButton"},       {DW_FILE_APPLY_BUTTON, L_APPLY, "applyButton"},
                   {DW_FILE_UPDATE_BUTTON, L_UPDATE, "updateButton"}, {DW_FILE_CANCEL_BUTTON, L_CANCEL, "cancelButton"},
                   {DW_FILE_HELP_BUTTON, L_HELP, "dwhelpButton"}};
    for (const auto &b : buttons) {
        Widget pb = make(w, b.code, b.name, xmPushButtonWidgetClass, {{XmNlabelString, label(b.label)}});
        XtAddCallback(pb, XmNactivateCallback, button, reinterpret_cast<XtPointer>(std::intptr_t{b.code}));
    }
    make(w, DW_FILE_MESSAGE, "messageLabel", dwScrolledLabelWidgetClass, {{XmNlabelString, label(L_MESSAGE)}});
    s.building = false;
}

// Accepts null, since slots such as the work area may be empty.
bool managed(Widget c) { return c && XtIsManaged(c); }

// The outer preferred size of a managed child; nothing for one that is not managed.
struct Extent {
    int width = 0, height = 0;
};
// C must be a direct child of the chooser, whose state is reached through the parent. Borders
// count on both sides: a width of 100 with border 2 gives 104.
Extent outer(Widget c)
{
    if (!managed(c))
        return {};
    Dimension width, height;
    if (XtIsSubclass(c, dwScrolledLabelWidgetClass))
        _DwScrolledLabelCalculateSize(c, &width, &height);  // as wide as its text
    else
        DwChildPreferredSize(c, state(XtParent(c)).instigator, &width, &height);
    return {width + 2 * XtBorderWidth(c), height + 2 * XtBorderWidth(c)};
}

std::vector<Widget> managed_buttons(Widget w)
{
    std::vector<Widget> buttons;
    // Counts on the button codes lying between OK and Help; this order is also the order on
    // screen. Empty slots in the range are passed over.
    for (int code = DW_FILE_OK_BUTTON; code <= DW_FILE_HELP_BUTTON; ++code)
        if (managed(child(w, code)))
            buttons.push_back(child(w, code));
    return buttons;
}

// The rows of the chooser but the grid: their heights (0 for a row not shown), the label
// column, the buttons' common size, and what the rows take with spacings and margins.
struct Rows {
    int directory, filter, name, work, separator, buttons, buttonWidth, message, labelColumn, others, widest;
};
Rows rows_of(Widget w)
{
    DwFilePart &p = part(w);
    DwFileState &s = state(w);
    const int hs = p.horizontal_spacing;
    Rows r{};
    // The managed state of the label decides for the whole filter row, its line included.
    const bool filter = managed(child(w, DW_FILE_FILTER_LABEL));
    r.labelColumn = std::max({outer(child(w, DW_FILE_DIRECTORY_LABEL)).width,
                              filter ? outer(child(w, DW_FILE_FILTER_LABEL)).width : 0,
                              outer(child(w, DW_FILE_TEXT_LABEL)).width});
    // A label and its line: the taller of the two high, label column + spacing + line wide.
    auto pair = [&](int label, int line, int &height) {
        height = std::max(outer(child(w, label)).height, outer(child(w, line)).height);
        r.widest = std::max(r.widest, r.labelColumn + hs + outer(child(w, line)).width);
    };
    pair(DW_FILE_DIRECTORY_LABEL, DW_FILE_DIRECTORY_LINE, r.directory);
    if (filter)
        pair(DW_FILE_FILTER_LABEL, DW_FILE_FILTER_LINE, r.filter);
    pair(DW_FILE_TEXT_LABEL, DW_FILE_TEXT, r.name);
    if (managed(s.workArea)) {
        r.work = outer(s.workArea).height;
        r.widest = std::max(r.widest, outer(s.workArea).width);
    }
    r.separator = outer(child(w, DW_FILE_SEPARATOR)).height;
    const std::vector<Widget> buttons = managed_buttons(w);
    // The buttons share one size, the largest width and height among them.
    for (Widget b : buttons) {
        r.buttonWidth = std::max(r.buttonWidth, outer(b).width);
        r.buttons = std::max(r.buttons, outer(b).height);
    }
    const int n = static_cast<int>(buttons.size());
    // N buttons have N + 1 gaps, counting both ends: five of 80 pixels with spacing 2 need 5 * 80
    // + 6 * 2 = 412.
    r.widest = std::max(r.widest, n * r.buttonWidth + (n + 1) * hs);
    r.message = outer(child(w, DW_FILE_MESSAGE)).height;
    r.widest = std::max(r.widest, outer(child(w, DW_FILE_MESSAGE)).width);
    int shown = 0, sum = 0;
    // Rows of height 0 are not shown and take no spacing either.
    for (int h : {r.directory, r.filter, r.name, r.work, r.separator, r.buttons, r.message})
        if (h) {
            ++shown;
            sum += h;
        }
    // With margin 4, spacing 8 and six rows shown that are 180 high together, this is 8 + 180 + 48
    // = 236. layout gives the grid whatever the widget's height leaves beyond it.
    r.others = 2 * p.margin_height + sum + shown * p.vertical_spacing;  // the grid's row makes one more
    return r;
}

// The class's size method: the widest row with the margins; every row, the grid counted 200
// pixels high, with the spacings and margins.
void file_size(Widget w, Dimension *width, Dimension *height)
{
    const DwFilePart &p = part(w);
    const Rows r = rows_of(w);
    Widget grid = child(w, DW_FILE_GRID);
    *width = static_cast<Dimension>(r.widest + 2 * p.margin_width);
    *height = static_cast<Dimension>(r.others + 200 + 2 * XtBorderWidth(grid));
}

// The preferred size: the size method's where it is computed, else the current one.
void update_preferred(Widget w)
{
    DwFilePart &p = part(w);
    Dimension width = 0, height = 0;
    // Goes through the class record so that a subclass can put in its own size method.
    _DwFileCalculateSize(w, &width, &height);
    // The flag is set when the creator gave no width. A computed size is raised to at least 1,
    // because X allows no window of size 0.
    p.preferred_width = p.compute_width ? std::max<Dimension>(width, 1) : XtWidth(w);
    p.preferred_height = p.compute_height ? std::max<Dimension>(height, 1) : XtHeight(w);
}

// The rows from the top: label lines, the grid taking what the others leave, name, work area,
// separator, buttons, message.
void layout(Widget w)
{
    DwFilePart &p = part(w);
    DwFileState &s = state(w);
    const int mw = p.margin_width, mh = p.margin_height, vs = p.vertical_spacing, hs = p.horizontal_spacing;
    const int width = XtWidth(w), inner = std::max(width - 2 * mw, 1);
    const Rows rows = rows_of(w);
    int y = mh;
    // Geometry for C, set directly on the child whose request is being handled.
    auto place = [&](Widget c, int x, int cy, int cw, int ch) {
        const Dimension b = XtBorderWidth(c);
        // Core sizes exclude the border, so it is taken off the outer size and the result kept at
        // 1 or more.
        const auto pw = static_cast<Dimension>(std::max(cw - 2 * b, 1));
        const auto ph = static_cast<Dimension>(std::max(ch - 2 * b, 1));
        // This child is in the middle of its own geometry request; Xt configures its window once
        // geometry_manager has answered yes.
        if (c == s.instigator) {
            c->core.x = static_cast<Position>(x);
            c->core.y = static_cast<Position>(cy);
            c->core.width = pw;
            c->core.height = ph;
        } else {
            XtConfigureWidget(c, static_cast<Position>(x), static_cast<Position>(cy), pw, ph, b);
        }
    };
    auto pair = [&](int label, int line, int h) {
        Widget l = child(w, label), c = child(w, line);
        const Extent le = outer(l), ce = outer(c);
        // Labels end at the common column: with margin 4, column 90 and a label 60 wide, x is 34.
        // Both parts are centred in the height of the row.
        place(l, mw + rows.labelColumn - le.width, y + (h - le.height) / 2, le.width, le.height);
        place(c, mw + rows.labelColumn + hs, y + (h - ce.height) / 2, inner - rows.labelColumn - hs, ce.height);
        y += h + vs;
    };
    pair(DW_FILE_DIRECTORY_LABEL, DW_FILE_DIRECTORY_LINE, rows.directory);
    if (rows.filter)
        pair(DW_FILE_FILTER_LABEL, DW_FILE_FILTER_LINE, rows.filter);
    // At height 500 with 236 for the others, the grid gets 264. In a chooser that is too low it
    // keeps one pixel and the rows below run past the edge.
    const int gridH = std::max(XtHeight(w) - rows.others, 1);
    place(child(w, DW_FILE_GRID), mw, y, inner, gridH);
    y += gridH + vs;
    pair(DW_FILE_TEXT_LABEL, DW_FILE_TEXT, rows.name);
    if (rows.work) {
        place(s.workArea, mw, y, inner, rows.work);
        y += rows.work + vs;
    }
    // The separator and the message line run from edge to edge, ignoring the side margins.
    place(child(w, DW_FILE_SEPARATOR), 0, y, width, rows.separator);
    y += rows.separator + vs;
    const std::vector<Widget> buttons = managed_buttons(w);
    // Computed from the full width and the common button width; one position is needed for each
    // managed button, in the same order.
    const std::vector<int> xs = DwFileButtonPositions(width, rows.buttonWidth, static_cast<int>(buttons.size()));
    for (std::size_t i = 0; i < buttons.size(); ++i)
        place(buttons[i], xs[i], y, rows.buttonWidth, rows.buttons);
    if (!buttons.empty())
        y += rows.buttons + vs;
    place(child(w, DW_FILE_MESSAGE), 0, y, width, rows.message);
}

// The preferred size asked of the parent, then the layout.
void fit(Widget w)
{
    DwFilePart &p = part(w);
    update_preferred(w);
    // The parent may grant another size, so layout works from the size the widget really has, not
    // from the preferred one.
    DwRequestNewSize(w, p.preferred_width, p.preferred_height);
    layout(w);
}

// Keys the chooser's text field, buttons and grid take from it: Enter presses OK and Escape
// Cancel; the list moves are bound and do nothing.
const char accelerator_text[] =
    "#override\tCtrl<Key>osfBeginLine: DwFileListBegin()\n\tCtrl<Key>osfEndLine: DwFileListEnd()\n"
    "\t<Key>osfPageUp: DwFileListPrevPage()\n\t<Key>osfPageDown: DwFileListNextPage()\n"
    "\t<Key>osfUp: DwFileListPrevItem()\n\t<Key>osfDown: DwFileListNextItem()\n"
    "\t<Key>osfActivate: DwFileActivateOk()\n\t<Key>osfCancel: DwFileActivateCancel()\n\t";
XtAccelerators accelerators;

void no_action(Widget, XEvent *, String *, Cardinal *) {}

template <int code>
void activate_button(Widget w, XEvent *event, String *params, Cardinal *count)
{
    // The accelerator runs with the chooser as W, so the button is looked up among its children
    // and then made to act as if it had been pressed from the keyboard.
    XtCallActionProc(child(w, code), str("ArmAndActivate"), event, params, *count);
}

XtActionsRec actions[] = {
    {str("DwFileListBegin"), no_action},
    {str("DwFileListEnd"), no_action},
    {str("DwFileListPrevPage"), no_action},
    {str("DwFileListNextPage"), no_action},
    {str("DwFileListPrevItem"), no_action},
    {str("DwFileListNextItem"), no_action},
    {str("DwFileActivateOk"), activate_button<DW_FILE_OK_BUTTON>},
    {str("DwFileActivateCancel"), activate_button<DW_FILE_CANCEL_BUTTON>},
};

void class_initialize()
{
    // Parsed once for the class and shared by its instances; initialize hands the table to
    // choosers that have none of their own.
    accelerators = XtParseAcceleratorTable(accelerator_text);
    libDwWidgetsInit();
}

// Gadgets have no windows, so the chooser must redraw its labels and separator itself.
void expose(Widget w, XEvent *event, Region region) { XmeRedisplayGadgets(w, event, region); }

// The children know their sizes better once realized: the preferred size is taken again.
// A chooser in a dialog shell stands in the middle of the screen.
void realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attributes)
{
    // Before the window exists, so that it is created with the fitted size; centring comes last
    // because it needs that size.
    fit(w);
    xmManagerWidgetClass->core_class.realize(w, mask, attributes);
    DwCenterDialog(w);
}

void initialize(Widget request, Widget w, ArgList, Cardinal *)
{
    DwFilePart &p = part(w);
    // Must come first: creating the children calls insert_child, which already reads the state.
    p.state = new DwFileState;
    // Resource values still belong to the application or the resource database. They are replaced
    // by copies because destroy frees them.
    p.help_volume = XtNewString(p.help_volume ? p.help_volume : "");
    p.help_topic = XtNewString(p.help_topic ? p.help_topic : "");
    // A label nobody set takes its text from the message catalogue; the message line starts empty.
    for (int i = 0; i < 9; ++i)
        p.labels[i] = p.labels[i] ? XmStringCopy(p.labels[i])
                                  : xm(i == L_MESSAGE ? "" : DwCatText(label_defaults[i][0], label_defaults[i][1]));
    auto copy_or = [](String &s, const char *dflt) { s = XtNewString(s ? s : dflt); };
    copy_or(p.current_directory, ".");
    copy_or(p.current_filter, "*");
    copy_or(p.all_files, DwCatText(dw_set_file, FILE_ALL_FILES));
    copy_or(p.go_up, DwCatText(dw_set_file, FILE_GO_UP));
    // Accelerators given as a resource win over the built-in ones.
    if (!w->core.accelerators)
        w->core.accelerators = accelerators;
    create_children(w);
    // Installed on each child that can hold the keyboard focus, so Enter and Escape reach OK and
    // Cancel from any of them.
    XtInstallAccelerators(child(w, DW_FILE_TEXT), w);
    XtInstallAccelerators(child(w, DW_FILE_GRID), w);
    for (int code = DW_FILE_OK_BUTTON; code <= DW_FILE_HELP_BUTTON; ++code)
        XtInstallAccelerators(child(w, code), w);
    // REQUEST holds the size the creator asked for; 0 means none, and that dimension is then
    // computed.
    p.compute_width = !request->core.width;
    p.compute_height = !request->core.height;
    // An unreadable directory leaves the grid empty with a message on display; the chooser is
    // usable all the same.
    if (read_directory(w, p.current_directory, false) == 0)
        display(w);
    update_preferred(w);
    // Set directly, as an initialize method may do; the first layout needs these values.
    w->core.width = p.preferred_width;
    w->core.height = p.preferred_height;
    layout(w);
    // The user can shrink the window to four fifths of the preferred size: 500 pixels may go down
    // to 400.
    if (XtIsWMShell(XtParent(w)))
        XtVaSetValues(XtParent(w), XmNminWidth, p.preferred_width * 8 / 10, XmNminHeight, p.preferred_height * 8 / 10,
                      nullptr);
}

void destroy(Widget w)
{
    DwFilePart &p = part(w);
    for (XmString s : p.labels)
        XmStringFree(s);
    for (String s : {p.help_volume, p.help_topic, p.current_directory, p.current_filter, p.all_files, p.go_up})
        XtFree(s);
    // The cell labels have to be freed while the state that holds them still exists.
    for (DwGridCellData &c : p.state->cells)
        XmStringFree(c.label);
    delete p.state;
}

Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    // OLD is a copy of the record from before the change. String fields are compared as pointers:
    // a difference means that a new value came in which this widget does not own yet.
    DwFilePart &o = part(old);
    DwFilePart &p = part(w);
    auto creation_only = [](auto &now, const auto &before, int number) {
        if (now != before) {
            XmeWarning(nullptr, const_cast<char *>(DwCatText(dw_set_file, number)));
            // Putting the old value back also keeps the pointer that destroy has to free.
            now = before;
        }
    };
    creation_only(p.multi_select, o.multi_select, FILE_MULTI_AT_CREATION);
    creation_only(p.all_files, o.all_files, FILE_ALL_FILES_AT_CREATION);
    creation_only(p.go_up, o.go_up, FILE_GO_UP_AT_CREATION);
    // The creator's texts are copied: the widget frees its own.
    for (auto field : {&DwFilePart::help_volume, &DwFilePart::help_topic}) {
        if (p.*field == o.*field)
            continue;
        p.*field = XtNewString(p.*field ? p.*field : "");
        XtFree(o.*field);
    }
    bool relabelled = false;
    for (int i = 0; i < 9; ++i) {
        if (p.labels[i] == o.labels[i])
            continue;
        // Copy first, then release the old string, then pass the widget's own copy to the child. A
        // null label becomes an empty one.
        p.labels[i] = p.labels[i] ? XmStringCopy(p.labels[i]) : xm("");
        XmStringFree(o.labels[i]);
        XtVaSetValues(child(w, label_children[i]), XmNlabelString, p.labels[i], nullptr);
        relabelled = true;
    }
    bool reload = false;
    if (p.current_directory != o.current_directory) {
        // A bad directory is answered with a message, and the previous value, still owned by the
        // widget, stays in force.
        if (IsaValidDirectory(p.current_directory)) {
            p.current_directory = XtNewString(p.current_directory);
            XtFree(o.current_directory);
            reload = true;
        } else {
            message(w, FILE_NO_DIRECTORY);
            p.current_directory = o.current_directory;
        }
    }
    if (p.current_filter != o.current_filter) {
        p.current_filter = XtNewString(p.current_filter);
        XtFree(o.current_filter);
        reload = true;
    }
    // A new directory and a new filter share this one reading. The application's directory
    // callback is run here too if there is one.
    if (reload)
        change_directory(w, p.current_directory);
    // A new size, spacing or label: the size again, laid out now or by the resize that follows.
    if (XtWidth(w) != XtWidth(old))
        p.compute_width = XtWidth(w) == 0;
    if (XtHeight(w) != XtHeight(old))
        p.compute_height = XtHeight(w) == 0;
    const bool sized = XtWidth(w) != XtWidth(old) || XtHeight(w) != XtHeight(old);
    const bool spaced = p.margin_width != o.margin_width || p.margin_height != o.margin_height ||
                        p.horizontal_spacing != o.horizontal_spacing || p.vertical_spacing != o.vertical_spacing;
    if (!sized && !spaced && !relabelled)
        return False;
    update_preferred(w);
    // Xt calls the resize method only when the size differs from the old one, so in the other case
    // the rows are placed here.
    if (p.preferred_width == XtWidth(old) && p.preferred_height == XtHeight(old))
        layout(w);
    w->core.width = p.preferred_width;
    w->core.height = p.preferred_height;
    return False;
}

void insert_child(Widget c)
{
    Widget w = XtParent(c);
    reinterpret_cast<CompositeWidgetClass>(xmManagerWidgetClass)->composite_class.insert_child(c);
    DwFileState &s = state(w);
    // The widget's own children are filed by make.
    if (s.building)
        return;
    // The first child added from outside becomes the work area and gets a row. A further one stays
    // a child, but is only warned about and not placed.
    if (!s.workArea) {
        s.workArea = c;
        s.children[DW_FILE_WORK_AREA] = c;
    } else {
        XmeWarning(nullptr, const_cast<char *>(DwCatText(dw_set_file, FILE_SECOND_WORK_AREA)));
    }
}

void delete_child(Widget c)
{
    DwFileState &s = state(XtParent(c));
    // Forgotten before the child goes, or the next layout would use a widget that no longer
    // exists.
    if (s.workArea == c)
        s.workArea = s.children[DW_FILE_WORK_AREA] = nullptr;
    reinterpret_cast<CompositeWidgetClass>(xmManagerWidgetClass)->composite_class.delete_child(c);
}

// A child's request is granted; the chooser asks for its new preferred size and lays out.
XtGeometryResult geometry_manager(Widget c, XtWidgetGeometry *request, XtWidgetGeometry *)
{
    // A query gets its answer without anything being moved.
    if (request->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    Widget w = XtParent(c);
    DwApplyRequest(c, request, CWX | CWY | CWWidth | CWHeight | CWBorderWidth);
    // Tells outer and place which child is asking. It must be null again afterwards, or later
    // layouts would go on setting that child's fields without moving its window.
    state(w).instigator = c;
    fit(w);
    state(w).instigator = nullptr;
    return XtGeometryYes;
}

void change_managed(Widget w)
{
    // Showing or hiding a child changes which rows count, so the size is worked out again before
    // keyboard navigation is updated.
    fit(w);
    XmeNavigChangeManaged(w);
}

XtGeometryResult query_geometry(Widget w, XtWidgetGeometry *request, XtWidgetGeometry *reply)
{
    update_preferred(w);
    return DwAnswerQuery(w, request, reply, part(w).preferred_width, part(w).preferred_height);
}

void class_part_initialize(WidgetClass wc)
{
    // The superclass of this class has no size method in its record, so reading one there would
    // run past its end; only subclasses inherit.
    if (wc == dwFileWidgetClass)
        return;
    auto *c = reinterpret_cast<DwFileWidgetClass>(wc);
    auto *super = reinterpret_cast<DwFileWidgetClass>(wc->core_class.superclass);
    if (c->file_class.preferred_size == reinterpret_cast<DwFileSizeProc>(_XtInherit))
        c->file_class.preferred_size = super->file_class.preferred_size;
}

// A label string is read as a copy.
void copy_label(Widget w, int offset, XtArgVal *value)
{
    // The caller owns the copy and frees it with XmStringFree, so the widget's own string cannot
    // be released from outside.
    XmString s = *reinterpret_cast<XmString *>(reinterpret_cast<char *>(w) + offset);
    *value = reinterpret_cast<XtArgVal>(s ? XmStringCopy(s) : nullptr);
}

#define OFFSET(field) XtOffsetOf(DwFileRec, file.field)
// The default is null so that initialize can tell an unset label and use the catalogue text.
#define LABEL(name, cls, i) \
    {str(name), str(cls), str(XmRXmString), sizeof(XmString), OFFSET(labels[i]), XmRImmediate, nullptr}
// The double cast lets a literal and nullptr both serve as default.
#define STRING(name, cls, field, dflt) \
    {str(name), str(cls), str(XmRString), sizeof(String), OFFSET(field), XmRImmediate, \
     reinterpret_cast<XtPointer>(const_cast<char *>(static_cast<const char *>(dflt)))}
// With XmRImmediate the default is the number itself, carried in the pointer.
#define DIMENSION(name, cls, type, field, dflt) \
    {str(name), str(cls), str(type), sizeof(Dimension), OFFSET(field), XmRImmediate, reinterpret_cast<XtPointer>(dflt)}
#define FLAG(name, cls, field, dflt) \
    {str(name), str(cls), str(XmRBoolean), sizeof(Boolean), OFFSET(field), XmRImmediate, reinterpret_cast<XtPointer>(dflt)}
#define CALLBACK(name, field) \
    {str(name), str(XtCCallback), str(XtRCallback), sizeof(XtCallbackList), OFFSET(field), XmRImmediate, nullptr}
XtResource resources[] = {
    STRING("helpVolume", XtCString, help_volume, "ixe-help"),
    STRING("helpTopic", XtCString, help_topic, "FileChooser"),
    DIMENSION(XmNmarginWidth, XmCMarginWidth, XmRHorizontalDimension, margin_width, 4),
    DIMENSION(XmNmarginHeight, XmCMarginHeight, XmRVerticalDimension, margin_height, 4),
    DIMENSION(XmNhorizontalSpacing, XmCSpacing, XmRHorizontalDimension, horizontal_spacing, 2),
    DIMENSION(XmNverticalSpacing, XmCSpacing, XmRVerticalDimension, vertical_spacing, 8),
    LABEL("directoryLabelString", "DirectoryLabelString", L_DIRECTORY),
    LABEL(XmNfilterLabelString, XmCFilterLabelString, L_FILTER),
    LABEL(XmNselectionLabelString, XmCSelectionLabelString, L_NAME),
    LABEL(XmNokLabelString, XmCOkLabelString, L_OK),
    LABEL(XmNapplyLabelString, XmCApplyLabelString, L_APPLY),
    LABEL("updateLabelString", "UpdateLabelString", L_UPDATE),
    LABEL(XmNcancelLabelString, XmCCancelLabelString, L_CANCEL),
    LABEL(XmNhelpLabelString, XmCHelpLabelString, L_HELP),
    LABEL("messageLabelString", "MessageLabelString", L_MESSAGE),
    STRING("currentDirectory", "CurrentDirectory", current_directory, "."),
    STRING("currentFilter", "CurrentFilter", current_filter, "*"),
    STRING("allFilesString", "AllFilesString", all_files, nullptr),
    STRING("goUpString", "GoUpString", go_up, nullptr),
    FLAG("multiSelectMode", "MultiSelectMode", multi_select, False),
    CALLBACK("fileCallback", file_callback),
    CALLBACK("directoryCallback", directory_callback),
    CALLBACK(XmNokCallback, ok_callback),
    CALLBACK(XmNapplyCallback, apply_callback),
    CALLBACK(XmNcancelCallback, cancel_callback),
    CALLBACK(XmNhelpCallback, help_callback),
    FLAG("navigateOnReturn", "NavigateOnReturn", navigate_on_return, True),
    FLAG("showHiddenFiles", "ShowHiddenFiles", show_hidden, False),
};

// The dimensions in the unit type, the label strings read as copies.
#define SYN_LABEL(name, i) {str(name), sizeof(XmString), OFFSET(labels[i]), copy_label, nullptr}
XmSyntheticResource syn_resources[] = {
    {str(XmNmarginWidth), sizeof(Dimension), OFFSET(margin_width), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {str(XmNmarginHeight), sizeof(Dimension), OFFSET(margin_height), XmeFromVerticalPixels, XmeToVerticalPixels},
    {str(XmNhorizontalSpacing), sizeof(Dimension), OFFSET(horizontal_spacing), XmeFromHorizontalPixels,
     XmeToHorizontalPixels},
    {str(XmNverticalSpacing), sizeof(Dimension), OFFSET(vertical_spacing), XmeFromVerticalPixels,
     XmeToVerticalPixels},
    SYN_LABEL("directoryLabelString", L_DIRECTORY),
    SYN_LABEL(XmNfilterLabelString, L_FILTER),
    SYN_LABEL(XmNselectionLabelString, L_NAME),
    SYN_LABEL(XmNokLabelString, L_OK),
    SYN_LABEL(XmNapplyLabelString, L_APPLY),
    SYN_LABEL("updateLabelString", L_UPDATE),
    SYN_LABEL(XmNcancelLabelString, L_CANCEL),
    SYN_LABEL(XmNhelpLabelString, L_HELP),
    SYN_LABEL("messageLabelString", L_MESSAGE),
};
#undef SYN_LABEL
#undef CALLBACK
#undef FLAG
#undef DIMENSION
#undef STRING
#undef LABEL
#undef OFFSET
}

// Filled by position, so the order of the fields is Xt's. layout stands in the place of the resize
// method, which is why every change of size places the rows again.
DwFileClassRec dwFileClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),
        str("DwFile"),
        sizeof(DwFileRec),
        class_initialize,
        class_part_initialize,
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
        layout,
        expose,
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        nullptr,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        query_geometry,
        nullptr,
        nullptr,
    },
    {geometry_manager, change_managed, insert_child, delete_child, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, syn_resources, XtNumber(syn_resources), nullptr, 0, XmInheritParentProcess, nullptr},
    {file_size, nullptr},
};

WidgetClass dwFileWidgetClass = reinterpret_cast<WidgetClass>(&dwFileClassRec);

void _DwFileCalculateSize(Widget w, Dimension *width, Dimension *height)
{
    // Uses the class of the instance, not this one. Without a method the sizes stay as the caller
    // set them.
    if (DwFileSizeProc size = reinterpret_cast<DwFileWidgetClass>(XtClass(w))->file_class.preferred_size)
        size(w, width, height);
}

Widget DwFileCreateFile(Widget parent, const char *name, ArgList args, Cardinal count)
{
    return XtCreateWidget(name, dwFileWidgetClass, parent, args, count);
}

Widget DwFileCreateFileDialog(Widget parent, const char *name, ArgList args, Cardinal count)
{
    std::vector<Arg> list(args, args + count);
    Arg resize;
    // Lets the shell follow when the chooser inside asks for a new size.
    XtSetArg(resize, XmNallowShellResize, True);
    list.push_back(resize);
    Widget shell = XtCreatePopupShell((std::string(name) + "_popup").c_str(), xmDialogShellWidgetClass, parent,
                                      list.data(), static_cast<Cardinal>(list.size()));
    Widget w = DwFileCreateFile(shell, name, args, count);
    // The caller receives the chooser, not the shell, so destroying the chooser has to take the
    // shell along.
    XtAddCallback(w, XmNdestroyCallback, [](Widget, XtPointer s, XtPointer) { XtDestroyWidget(static_cast<Widget>(s)); },
                  shell);
    return w;
}

void DwFileDisplayFiles(Widget w, const char *directory, DwFileEntry *entries, int count)
{
    // An empty list is ignored and the previous listing stays.
    if (count <= 0 || !w || !XtIsSubclass(w, dwFileWidgetClass))
        return;
    DwFilePart &p = part(w);
    DwFileState &s = state(w);
    // Without a directory the current one is kept, since qualify turns an empty text into it.
    const std::string dir = qualify(w, directory ? directory : "");
    std::vector<Entry> kept;
    for (int i = 0; i < count; ++i) {
        const std::string name = entries[i].name ? entries[i].name : "";
        // The same omissions as in read_directory: nameless entries, "." and the ".." of the root.
        // Directories pass without being filtered.
        if (name.empty() || name == "." || (name == ".." && dir == "/"))
            continue;
        if (entries[i].kind != DW_FILE_DIRECTORY && !DwFilePasses(p.current_filter, name, p.show_hidden))
            continue;
        // The name is copied, so the caller may free its entries afterwards; the picture is only
        // pointed to and must outlive the listing.
        kept.push_back({entries[i].selected != 0, name, entries[i].picture, entries[i].kind});
    }
    s.entries = kept;
    s.directory = dir;
    s.filter = p.current_filter;
    display(w);
}

void DwFileReset(Widget w)
{
    DwFileUpdateMessageLabel(w, nullptr);
    change_directory(w, state(w).directory);
}

Widget DwFileGetChild(Widget w, int code)
{
    if (!w || !XtIsSubclass(w, dwFileWidgetClass))
        return nullptr;
    // Code 0 stands for the OK button.
    if (code == 0)
        code = DW_FILE_OK_BUTTON;
    // 8 and 11 are answered with null like numbers outside the table; so is a slot without a
    // child.
    return code > 0 && code < 18 && code != 8 && code != 11 ? child(w, code) : nullptr;
}

int DwFileChangeDirectory(Widget w, const char *directory)
{
    DwFileState &s = state(w);
    if (read_directory(w, directory ? directory : "", s.sccs) != 0) {
        Widget text = child(w, DW_FILE_TEXT);
        // After a failure the typed text stays and is selected, so the user can correct it or type
        // over it. After a success the field is emptied.
        const XmTextPosition end = XmTextFieldGetLastPosition(text);
        XmTextFieldSetSelection(text, 0, end, CurrentTime);
        XmTextFieldSetInsertionPosition(text, end);
        return -1;
    }
    set_text_field(w, "");
    display(w);
    return 0;
}

int DwFileFilterSCCS(Widget w, const char *directory)
{
    // Stays on for later directory changes. Unlike DwFileChangeDirectory, this call only fills the
    // state; the grid and the text field are left as they are.
    state(w).sccs = true;
    return read_directory(w, directory ? directory : "", true);
}

DwFileEntry *DwFileGetFiles(Widget w)
{
    const DwFileState &s = state(w);
    // One entry more than needed, zeroed by XtCalloc, so the list ends with a null name. The
    // caller frees it with DwFileFreeEntries and the count from DwFileGetNumFiles.
    auto *copies = reinterpret_cast<DwFileEntry *>(XtCalloc(static_cast<Cardinal>(s.entries.size() + 1),
                                                            sizeof(DwFileEntry)));
    for (std::size_t i = 0; i < s.entries.size(); ++i)
        copies[i] = {s.entries[i].selected, XtNewString(s.entries[i].name.c_str()), s.entries[i].picture,
                     s.entries[i].kind};
    return copies;
}

int DwFileGetNumFiles(Widget w) { return static_cast<int>(state(w).entries.size()); }

void DwFileFreeEntries(DwFileEntry *entries, int count)
{
    // Names are released one by one; pictures are borrowed and stay.
    for (int i = 0; i < count; ++i)
        XtFree(entries[i].name);
    XtFree(reinterpret_cast<char *>(entries));
}

void DwFileUpdateMessageLabel(Widget w, const char *text)
{
    if (!w || !XtIsSubclass(w, dwFileWidgetClass))
        return;
    set_line(child(w, DW_FILE_MESSAGE), text ? text : "");
    // Null clears the line silently, while a text, even an empty one, rings the bell.
    if (text)
        DwBell(w);
}

// The caller frees the string with XtFree.
char *DwFileGetString(Widget w) { return XtNewString(text_field(w).c_str()); }

DwFileEntry *DwFileGetSelectedFiles(Widget w)
{
    const DwFileState &s = state(w);
    // Sized for all entries, since the number selected is not counted first; the unused rest stays
    // zeroed. DwFileGetNumSelectedFiles gives the count to free it with.
    auto *copies = reinterpret_cast<DwFileEntry *>(XtCalloc(static_cast<Cardinal>(s.entries.size() + 1),
                                                            sizeof(DwFileEntry)));
    int n = 0;
    for (const Entry &e : s.entries)
        if (e.selected)
            copies[n++] = {1, XtNewString(e.name.c_str()), e.picture, e.kind};
    return copies;
}

int DwFileGetNumSelectedFiles(Widget w)
{
    const DwFileState &s = state(w);
    return static_cast<int>(std::count_if(s.entries.begin(), s.entries.end(), [](const Entry &e) { return e.selected; }));
}

void DwFileClearSelection(Widget w)
{
    // A selection lives in three places, the flags, the text field and the grid, and they are
    // cleared together.
    for (Entry &e : state(w).entries)
        e.selected = false;
    set_text_field(w, "");
    XtVaSetValues(child(w, DW_FILE_GRID), "numSelectedCells", 0, nullptr);
}

void DwFileSortFiles(DwFileEntry *entries, int count)
{
    if (entries && count > 1)
        std::sort(entries, entries + count,
                  [](const DwFileEntry &a, const DwFileEntry &b) { return name_before(a.name, b.name); });
}

int DwFileReadDirectoryEntries(const char *directory, Boolean full, char ***names, int *count)
{
    *names = nullptr;
    *count = 0;
    // Only the quoting is removed; ~ and variables are not expanded, and an empty name cannot be
    // opened, which gives -1.
    const std::string dir = StripShellQuotes(directory ? directory : "");
    const std::vector<std::string> found = names_in(dir);
    if (found.empty())
        return -1;
    *names = reinterpret_cast<char **>(XtCalloc(static_cast<Cardinal>(found.size() + 1), sizeof(char *)));
    for (const std::string &name : found)
        (*names)[(*count)++] = XtNewString((full ? joined(dir, name) : name).c_str());
    return 0;
}

void DwFileFreeNames(char **names, int count)
{
    for (int i = 0; names && i < count; ++i)
        XtFree(names[i]);
    XtFree(reinterpret_cast<char *>(names));
}

int DwFileQualify(const char *directory, const char *filter, char **directoryOut, char **filterOut)
{
    // With no current directory given, a relative name is completed from the working directory.
    const std::string dir = qualified("", directory ? directory : "");
    *directoryOut = dir.empty() ? nullptr : XtNewString(dir.c_str());
    *filterOut = XtNewString(expanded_filter(filter).c_str());
    // The filter string has been allocated even when this is -1, so the caller frees it in both
    // cases.
    return dir.empty() ? -1 : 0;
}

Boolean DwFileApplyFilter(Widget w, const char *filter, const char *name)
{
    // Hidden names follow the widget's setting here, while DwFileApplyUserFilter, which has no
    // widget, leaves the option off.
    return filter && name && DwFilePasses(filter, name, part(w).show_hidden);
}

Boolean DwFileApplyUserFilter(const char *filter, const char *name)
{
    return filter && name && DwFilePasses(filter, name, false);
}

int DwFileGetSCCSInfo(Widget w, const char *path, char **sccsEntries, int count, char ***picture, unsigned char *kind)
{
    // A negative count is taken as 0, giving an empty list.
    const std::vector<std::string> names(sccsEntries, sccsEntries + std::max(count, 0));
    const std::string name = base_name(path ? path : "");
    *kind = static_cast<unsigned char>(DwFileSccsKind(names, name));
    *picture = picture_of_kind(w, *kind, name);
    return *kind;
}

int DwFileGetFileInfo(Widget w, const char *path, char ***picture, unsigned char *kind)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return errno ? errno : ENOENT;
    *kind = S_ISDIR(st.st_mode) ? DW_FILE_DIRECTORY : S_ISREG(st.st_mode) ? DW_FILE_PLAIN : DW_FILE_BROKEN;
    *picture = picture_of_kind(w, *kind, base_name(path));
    // 0 for a file or directory, -1 for anything else such as a device or socket, and the errno
    // value when stat failed. In that last case the outputs are left unset.
    return *kind == DW_FILE_BROKEN ? -1 : 0;
}

int UpdateSyntax(Widget w, const char *text)
{
    // The answer depends on the directory shown and on navigate_on_return, so the same text may be
    // classified differently from one call to the next.
    const int syntax = DwFileClassify(text ? text : "", state(w).directory, part(w).navigate_on_return);
    if (syntax == DW_SYNTAX_UNSET_VARIABLE)
        message(w, FILE_UNSET_VARIABLE);
    return syntax;
}
