/*
 * Edits a list of NAME=value strings in a window with a main list, name and value fields and a
 * fold-out pane of ready pairs. Edits go to the list widget nvp_items; savedList takes them over
 * in readMainList(), and restoreList holds the state that Cancel returns to, set on opening and on
 * Apply. Widgets are made on first use, so values can be set and read before there is a window.
 * Handlers that change the list update selectedCount_ first and then call sensitivity(), which
 * derives the buttons' state from it.
 */
#include "NVPEditor.h"

#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <libintl.h>

#include "DwHelp.h"
#include "ErrorDialog.h"
#include "MessageArea.h"
#include "MotifText.h"
#include "PairText.h"
#include "QuestionWindow.h"
#include "mgui_util.h"
#include "sr.h"

namespace {
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

void selectAll(Widget field)
{
    XmTextFieldSetSelection(field, 0, XmTextFieldGetLastPosition(field), CurrentTime);
}

void deselect(Widget field)
{
    XmTextFieldClearSelection(field, CurrentTime);
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += line + "\n";
    return out;
}
}

NVPEditor::NVPEditor(Widget parent, const char *titlePrefix, const char *titleName, const char *heading,
                     const char *listLabel, const char *helpTopic, const char *paneLabel, MoreCallback more,
                     void *moreData)
    : parent_(parent), helpTopic_(helpTopic), moreCallback(more), moreCallbackData(moreData), titlePrefix_(titlePrefix),
      titleName_(titleName), headingText(heading), listLabelText(listLabel), paneLabelText(paneLabel)
{
}

NVPEditor::~NVPEditor()
{
    messageArea_.reset();
    if (widget)
        XtDestroyWidget(widget);
}

// Does nothing once the window exists. Entries set earlier go into the list here, and the pane and
// Put button start unmanaged, as onMore() expects while expanded_ is false.
void NVPEditor::createWidgets()
{
    if (widget)
        return;
    create(parent_);
    XtVaSetValues(widget, XmNtitle, (titlePrefix_ + ": " + titleName_).c_str(), nullptr);
    setLabelText(heading_label, headingText);
    setLabelText(list_label, listLabelText);
    setLabelText(expand_list_label, paneLabelText);
    messageArea_ = std::make_unique<MessageArea>(footer_label);
    XmAddWMProtocolCallback(widget, XmInternAtom(XtDisplay(widget), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            [](Widget, XtPointer self, XtPointer) { static_cast<NVPEditor *>(self)->onCancel(nullptr, nullptr); },
                            this);
    XtUnmanageChild(nvp_expand_form);
    XtUnmanageChild(put_button);
    fillMainList();
}

// Drops the window so that the next createWidgets() builds one under PARENT. The pointers and
// flags must be cleared as well, since a set widget stops createWidgets(); savedList survives and
// fills the new list.
void NVPEditor::newParent(Widget parent)
{
    messageArea_.reset();
    if (widget)
        XtDestroyWidget(widget);
    widget = nullptr;
    childWidget = nullptr;
    showing_ = expanded_ = false;
    filterCopy.clear();
    filterCopyPending = true;
    parent_ = parent;
}

// A window already showing is only raised, which leaves edits in progress alone. Otherwise
// restoreList is taken from savedList before anything can be edited, as the state that onCancel()
// puts back.
void NVPEditor::showWindow()
{
    if (showing_) {
        front();
        return;
    }
    createWidgets();
    restoreList = savedList;
    selectedCount_ = 0;
    fillMainList();
    closePane();
    XtManageChild(container_form);
    clearWarning();
    XtMapWidget(widget);
    showing_ = true;
    focusName();
    sensitivity();
}

void NVPEditor::closeWindow()
{
    if (!widget)
        return;
    XtUnmanageChild(container_form);
    if (XtIsRealized(widget))
        XtUnmapWidget(widget);
    showing_ = false;
}

void NVPEditor::front()
{
    if (widget && XtIsRealized(widget))
        XRaiseWindow(XtDisplay(widget), XtWindow(widget));
}

// Rebuilds the list from savedList, discarding what the list and the fields held, so edits worth
// keeping must be read with readMainList() first.
void NVPEditor::fillMainList()
{
    if (!widget)
        return;
    XmListDeleteAllItems(nvp_items);
    for (const std::string &s : savedList) {
        const auto [name, value] = splitPair(s);
        Wsk_mgui_util::add_to_list_alphabetical(nvp_items, s.c_str(), name.c_str());
    }
    emptyFields();
    selectedCount_ = 0;
}

void NVPEditor::readMainList()
{
    if (widget)
        savedList = listItems(nvp_items);
}

void NVPEditor::setDialogValues(const std::vector<std::string> &strings)
{
    savedList = strings;
    if (widget) {
        XmListDeleteAllItems(nvp_items);
        emptyFields();
        for (const std::string &s : strings) {
            XmString x = XmStringCreateLocalized(const_cast<char *>(s.c_str()));
            XmListAddItemUnselected(nvp_items, x, 0);
            XmStringFree(x);
        }
    }
    applied_ = true;
}

void NVPEditor::setDialogValues(const Bs_pair_list &pairs)
{
    std::vector<std::string> strings;
    for (const auto &[name, value] : pairs)
        strings.push_back(name + "=" + value);
    setDialogValues(strings);
}

void NVPEditor::resetDialogValues() { setDialogValues(std::vector<std::string>{}); }

// Reads the list first, so the result includes edits not yet applied. The reference is to
// savedList itself and changes with it.
const std::vector<std::string> &NVPEditor::getDialogValues()
{
    readMainList();
    return savedList;
}

Bs_pair_list NVPEditor::getDialogValuePairs()
{
    Bs_pair_list pairs;
    for (const std::string &s : getDialogValues())
        pairs.push_back(splitPair(s));
    return pairs;
}

// A null VALUE removes the entry. The "=" belongs to the search prefix so that whole names match:
// adding LIB does not overwrite "LIBS=x".
void NVPEditor::addPair(const char *name, const char *value)
{
    if (!value) {
        removePair(name);
        return;
    }
    const std::string prefix = std::string(name) + "=", entry = prefix + value;
    auto it = std::find_if(savedList.begin(), savedList.end(),
                           [&](const std::string &s) { return s.compare(0, prefix.size(), prefix) == 0; });
    if (it != savedList.end())
        *it = entry;
    else
        savedList.push_back(entry);
    if (showing_)
        insertPair(nvp_items, name, value);
}

void NVPEditor::removePair(const char *name)
{
    const std::string prefix = std::string(name) + "=";
    auto begins = [&](const std::string &s) { return s.compare(0, prefix.size(), prefix) == 0; };
    auto it = std::find_if(savedList.begin(), savedList.end(), begins);
    if (it != savedList.end())
        savedList.erase(it);
    if (showing_)
        if (int position = getNamePosition(name))
            XmListDeletePos(nvp_items, position);
}

// Adds or replaces the trimmed name in LIST; false means that nothing was changed. An empty name
// and PWD are refused with a warning.
bool NVPEditor::insertPair(Widget list, const std::string &rawName, const std::string &value)
{
    const std::string name = trimmed(rawName);
    if (name.empty()) {
        warnUser(text("The name cannot be empty."));
        return false;
    }
    if (name == "PWD") {
        warnUser(text("PWD is read-only."));
        // Makes the next clearWarning() spare this message once.
        keepWarning = true;
        return false;
    }
    // The list's own replacement keys an item by its last "=": a value with "=" would stay twice.
    if (int position = getNamePosition(list, name))
        XmListDeletePos(list, position);
    Wsk_mgui_util::add_to_list_alphabetical(list, (name + "=" + value).c_str(), name.c_str());
    return true;
}

// True means the text was taken as pairs and the caller must not add it as a name; false leaves
// the list and fields unchanged. A parse that yields no pairs also returns true but keeps the
// fields.
bool NVPEditor::parseMultiplePairs(const std::string &typed)
{
    std::optional<Bs_pair_list> pairs = ::parseMultiplePairs(typed);
    if (!pairs)
        return false;
    for (const auto &[name, value] : *pairs)
        insertPair(nvp_items, name, value);
    if (!pairs->empty())
        emptyFields();
    return true;
}

// Filling the pane makes filterCopy stale, so filterCopyPending asks onFilter() for a new copy. A
// null LINES leaves the pane empty.
void NVPEditor::addMultiplePairsToPaneList(const char *lines)
{
    createWidgets();
    XmListDeleteAllItems(nvp_pane_items);
    filterCopyPending = true;
    if (!lines)
        return;
    if (std::optional<Bs_pair_list> pairs = ::parseMultiplePairs(lines))
        for (const auto &[name, value] : *pairs)
            insertPair(nvp_pane_items, name, value);
}

// Works past insertPair(): PWD is listed like other names, and an entry without a name is skipped
// with no warning. STRINGS ends at a null pointer and may itself be null.
void NVPEditor::addMultiplePairsToPaneList(char *const *strings)
{
    createWidgets();
    XmListDeleteAllItems(nvp_pane_items);
    filterCopyPending = true;
    for (; strings && *strings; ++strings) {
        const auto [name, value] = splitPair(*strings);
        const std::string n = trimmed(name);
        if (!n.empty())
            Wsk_mgui_util::add_to_list_alphabetical(nvp_pane_items, (n + "=" + value).c_str(), n.c_str());
    }
}

void NVPEditor::addMultiplePairsToPaneList(const Bs_pair_list &pairs)
{
    createWidgets();
    XmListDeleteAllItems(nvp_pane_items);
    filterCopyPending = true;
    for (const auto &[name, value] : pairs)
        insertPair(nvp_pane_items, name, value);
}

// Without PAIR the pane is emptied; with one, the entry joins what is there, so a caller can fill
// the pane step by step.
void NVPEditor::addStringToPaneList(const std::pair<std::string, std::string> *pair)
{
    createWidgets();
    filterCopyPending = true;
    if (!pair) {
        XmListDeleteAllItems(nvp_pane_items);
        return;
    }
    insertPair(nvp_pane_items, pair->first, pair->second);
}

void NVPEditor::warnUser(const char *message)
{
    if (messageArea_)
        messageArea_->postMessage("%s", message);
}

void NVPEditor::clearWarning()
{
    if (keepWarning)
        keepWarning = false;
    else
        warnUser("");
}

std::string NVPEditor::nameText() const { return fieldText(nvp_name_text); }
std::string NVPEditor::valueText() const { return fieldText(nvp_value_text); }

void NVPEditor::emptyFields()
{
    setFieldText(nvp_name_text, "");
    setFieldText(nvp_value_text, "");
}

void NVPEditor::deselectMain()
{
    XmListDeselectAllItems(nvp_items);
    selectedCount_ = 0;
}

void NVPEditor::focusName() { XmProcessTraversal(nvp_name_text, XmTRAVERSE_CURRENT); }

int NVPEditor::getNamePosition(const std::string &name) const { return getNamePosition(nvp_items, name); }

// Gives the 1-based position that the XmList calls use, or 0 when NAME is absent. Callers must
// test for 0, which Motif takes as the last item: XmListDeletePos() would remove that one.
int NVPEditor::getNamePosition(Widget list, const std::string &name)
{
    const std::string prefix = trimmed(name) + "=";
    const std::vector<std::string> items = listItems(list);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// Must run after selectedCount_ is updated, as it trusts that count and does not ask the list for
// it. Change is also enabled with nothing selected when the typed name exists: CC typed while the
// list has "CC=gcc" gives a nonzero position.
void NVPEditor::sensitivity()
{
    int items = 0;
    XtVaGetValues(nvp_items, XmNitemCount, &items, nullptr);
    const std::string name = nameText();
    const bool named = !trimmed(name).empty();
    XtSetSensitive(nvp_add_button, selectedCount_ < 2 && (selectedCount_ > 0 || named));
    XtSetSensitive(nvp_change_button, selectedCount_ == 1 || (selectedCount_ == 0 && named && getNamePosition(name)));
    XtSetSensitive(nvp_delete_button, items > 0 && selectedCount_ > 0);
    XtSetSensitive(nvp_delete_all_button, items > 0);
    XtSetSensitive(nvp_clear_button, named || !valueText().empty());
    XtSetSensitive(nvp_name_text, selectedCount_ <= 1);
    XtSetSensitive(nvp_value_text, selectedCount_ <= 1);
}

// The name field may hold whole pairs, so that reading is tried first and the single pair only if
// it fails. A refused pair leaves the fields filled for correction.
void NVPEditor::onAdd(Widget, XtPointer)
{
    clearWarning();
    if (!parseMultiplePairs(nameText()) && insertPair(nvp_items, nameText(), valueText()))
        emptyFields();
    deselectMain();
    sensitivity();
    focusName();
}

void NVPEditor::onChange(Widget, XtPointer)
{
    clearWarning();
    const std::string name = nameText();
    if (trimmed(name).empty()) {
        warnUser(text("The name cannot be empty."));
        return;
    }
    int *positions = nullptr, selected = 0;
    // XmListGetSelectedPos allocates the positions only when it returns True, so they are freed in
    // this branch. Removing the selected entry first is what makes a rename work: with "CC=gcc"
    // selected and the name changed to CXX, the entry becomes "CXX=gcc".
    if (XmListGetSelectedPos(nvp_items, &positions, &selected) && selected > 0) {
        XmListDeletePos(nvp_items, positions[0]);
        XtFree(reinterpret_cast<char *>(positions));
        if (insertPair(nvp_items, name, valueText()))
            if (int position = getNamePosition(name))
                XmListSelectPos(nvp_items, position, False);
    } else if (int position = getNamePosition(name)) {
        XmListDeletePos(nvp_items, position);
        insertPair(nvp_items, name, valueText());
    } else {
        showError(widget, text("First select an entry to change."));
    }
    // The selection was changed with callbacks off, so the count is taken from the list again.
    XtVaGetValues(nvp_items, XmNselectedItemCount, &selectedCount_, nullptr);
    sensitivity();
    focusName();
}

void NVPEditor::onDelete(Widget, XtPointer)
{
    clearWarning();
    if (Wsk_mgui_util::delete_selected_from_list(nvp_items) == 0)
        showError(widget, text("First select an item to delete."));
    else
        emptyFields();
    selectedCount_ = 0;
    sensitivity();
    focusName();
}

void NVPEditor::onDeleteAll(Widget, XtPointer)
{
    clearWarning();
    XmListDeleteAllItems(nvp_items);
    emptyFields();
    selectedCount_ = 0;
    sensitivity();
}

void NVPEditor::onClear(Widget, XtPointer)
{
    clearWarning();
    emptyFields();
    sensitivity();
}

// One selected entry is copied into the fields for editing. With none or several the fields keep
// their text, and sensitivity() locks them once two or more are selected.
void NVPEditor::onExtendedSelection(Widget, XtPointer call)
{
    auto *cb = static_cast<XmListCallbackStruct *>(call);
    selectedCount_ = cb->selected_item_count;
    if (selectedCount_ == 1) {
        const auto [name, value] = splitPair(xmText(cb->selected_items[0]));
        setFieldText(nvp_name_text, name);
        setFieldText(nvp_value_text, value);
        selectAll(nvp_name_text);
    } else {
        deselect(nvp_name_text);
        deselect(nvp_value_text);
    }
    sensitivity();
}

void NVPEditor::onNameActivate(Widget, XtPointer)
{
    clearWarning();
    if (parseMultiplePairs(nameText())) {
        deselectMain();
    } else if (trimmed(nameText()).empty()) {
        warnUser(text("The name cannot be empty."));
    } else {
        XmProcessTraversal(nvp_value_text, XmTRAVERSE_CURRENT);
        // Leaving here keeps focusName() below from pulling the focus back to the name.
        return;
    }
    sensitivity();
    focusName();
}

// Return in the value field changes or adds, depending on the Change button as sensitivity() last
// set it.
void NVPEditor::onValueActivate(Widget, XtPointer)
{
    if (trimmed(nameText()).empty()) {
        clearWarning();
        warnUser(text("The name cannot be empty."));
    } else if (XtIsSensitive(nvp_change_button)) {
        onChange(nullptr, nullptr);
    } else {
        onAdd(nullptr, nullptr);
    }
    focusName();
}

void NVPEditor::onNameFocus(Widget, XtPointer)
{
    XtSetSensitive(nvp_add_button, True);
    if (selectedCount_ <= 1)
        selectAll(nvp_name_text);
}

void NVPEditor::onValueFocus(Widget, XtPointer)
{
    if (selectedCount_ <= 1)
        selectAll(nvp_value_text);
}

// Returns whether Apply may go on. An empty name, or a pair that stands in the list exactly as
// typed, leaves nothing to ask; CC with "gcc -g" against a listed "CC=gcc" does ask.
bool NVPEditor::checkUnappliedText()
{
    unappliedCancel = false;
    const std::string name = trimmed(nameText());
    if (name.empty())
        return true;
    const std::vector<std::string> items = listItems(nvp_items);
    if (std::find(items.begin(), items.end(), name + "=" + valueText()) != items.end())
        return true;
    // These values follow the order of the button labels below. An answer other than 0 or 1,
    // including an untouched -1, counts as Cancel.
    enum { update = 0, discard = 1 };
    int answer = -1;
    QuestionWindow question(widget, text("Question Window"),
                            text("Text has been entered without updating the list\nPlease choose to :"), &answer,
                            [](QuestionWindow *, void *data, int button) { *static_cast<int *>(data) = button; },
                            text("Update List and Continue"), text("Discard Text and Continue"), text("Cancel"),
                            nullptr);
    question.show(XmDIALOG_FULL_APPLICATION_MODAL, &answer);
    question.hide();
    if (answer == update)
        onValueActivate(nullptr, nullptr);
    else if (answer != discard)
        unappliedCancel = true;
    return !unappliedCancel;
}

void NVPEditor::onApply(Widget, XtPointer)
{
    clearWarning();
    if (!checkUnappliedText())
        return;
    readMainList();
    // Moves the Cancel state up to the applied entries, so a later Cancel undoes only what follows
    // this Apply.
    restoreList = savedList;
    applied_ = true;
    focusName();
}

void NVPEditor::onOk(Widget w, XtPointer call)
{
    onApply(w, call);
    // onApply() returns nothing, so a cancelled question is read from unappliedCancel, which
    // checkUnappliedText() resets at its start.
    if (unappliedCancel)
        return;
    closeWindow();
    closePane();
    XmListDeleteAllItems(nvp_pane_items);
}

// Also reached from the window manager's close. The guard matters because restoreList is set when
// the window opens: run while hidden, this could put an old state over newer values.
void NVPEditor::onCancel(Widget, XtPointer)
{
    if (!showing_)
        return;
    clearWarning();
    closeWindow();
    savedList = restoreList;
    fillMainList();
    closePane();
    XmListDeleteAllItems(nvp_pane_items);
}

void NVPEditor::onHelp(Widget, XtPointer) { HelpOnTopic(widget, helpTopic_, 0); }

void NVPEditor::closePane()
{
    if (expanded_)
        onMore(nullptr, nullptr);
}

// Toggles the pane, so closePane() calls it only while expanded; otherwise it would open the pane.
// moreCallback runs before the pane appears, on each opening, so the owner can refill it then.
void NVPEditor::onMore(Widget, XtPointer)
{
    if (!expanded_) {
        if (moreCallback)
            moreCallback(moreCallbackData);
        expanded_ = true;
        XtVaSetValues(nvp_expand_form, XmNheight, 20, nullptr);
        XtManageChild(nvp_expand_form);
        XtManageChild(put_button);
        setLabelText(moreless_button, text("Less..."));
    } else {
        expanded_ = false;
        XtUnmanageChild(nvp_expand_form);
        XtUnmanageChild(put_button);
        setLabelText(moreless_button, text("More..."));
        XmListDeselectAllItems(nvp_pane_items);
    }
}

// The chosen pane entries take the same path as typed pairs, so a name already in the main list
// gets the new value and PWD is refused.
void NVPEditor::onPut(Widget, XtPointer)
{
    clearWarning();
    parseMultiplePairs(joined(listItems(nvp_pane_items, true)));
    XmListDeselectAllItems(nvp_pane_items);
    sensitivity();
}

void NVPEditor::onFilter(Widget, XtPointer)
{
    // The copy is taken before the first filter narrows the pane, and later filters search it
    // instead of the visible items. After a filter that leaves only "CC=gcc", another can still
    // find "LD=ld".
    if (filterCopyPending) {
        filterCopy = listItems(nvp_pane_items);
        filterCopyPending = false;
    }
    const std::string filter = fieldText(filter_text);
    if (trimmed(filter).empty())
        return;
    sr_pattern *pattern = sr_compile(filter.c_str());
    if (!pattern) {
        warnUser(text("Incorrect filter expression."));
        return;
    }
    std::vector<std::string> kept;
    for (const std::string &line : filterCopy) {
        const char *start = nullptr;
        if (sr_search(pattern, line.c_str(), &start) >= 0)
            kept.push_back(line);
    }
    sr_free_re(pattern);
    XmListDeleteAllItems(nvp_pane_items);
    for (const std::string &line : kept) {
        const auto [name, value] = splitPair(line);
        Wsk_mgui_util::add_to_list_alphabetical(nvp_pane_items, line.c_str(), name.c_str());
    }
}
