/*
 * Keeps a most-recent-first run of push buttons in a Motif menu pane, with an optional entry that
 * opens a window for deleting items. items_ owns the items, and its order is copied to the buttons
 * through XmNpositionIndex. Lists can be chained through mirrorNext_: adding, pushing by data and
 * deleting by label run down the chain first, then act locally. The public calls wrap those
 * internal steps and report through changeCallback on the list that was called. The delete window
 * is built on first use, refilled from the buttons at each opening, and feeds the chosen labels
 * back into deletion.
 */
#include "PickList.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <algorithm>
#include <libintl.h>

#include "ErrorDialog.h"
#include "ListChooserWindow.h"
#include "MotifText.h"
#include "ShellUtil.h"

namespace {

const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

short positionOf(Widget w)
{
    // XmNpositionIndex is a short resource and XtVaGetValues writes exactly that width, so the
    // variable must stay a short.
    short position = 0;
    XtVaGetValues(w, XmNpositionIndex, &position, nullptr);
    return position;
}

std::string buttonLabel(Widget button)
{
    XmString s = nullptr;
    XtVaGetValues(button, XmNlabelString, &s, nullptr);
    std::string label = xmText(s);
    // Motif hands out a copy of XmNlabelString, which the caller has to free.
    XmStringFree(s);
    return label;
}

// The pointers borrow from labels, which must outlive the result and stay unmodified while it is
// in use.
std::vector<const char *> pointers(const std::vector<std::string> &labels)
{
    std::vector<const char *> out;
    for (const std::string &l : labels)
        out.push_back(l.c_str());
    return out;
}

// The values are button indexes and must match the order in which createDeleteChooser passes the
// OK, Remove and Cancel labels.
enum { ok_button = 0, remove_button = 1, cancel_button = 2 };
}

// Passes the item itself, which selects the overload that moves it and responds in this list
// alone; the overload taking data is the one that walks the clone chain and reports item_pushed.
void PickListItem::push() { list->push(this, 1); }

PickList::PickList(Widget pane)
{
    instanceList.insert(this);
    create(pane, false, nullptr, 0, nullptr);
}

PickList::PickList(Widget pane, const char *deleteLabel, char mnemonic)
{
    instanceList.insert(this);
    create(pane, true, deleteLabel, mnemonic, nullptr);
}

PickList::PickList(Widget pane, Widget insertAfter, const char *deleteLabel, char mnemonic)
{
    instanceList.insert(this);
    create(pane, deleteLabel != nullptr, deleteLabel, mnemonic, insertAfter);
}

// Joins the neighbours in the clone chain so that it stays connected. The buttons are destroyed
// here, so they must still exist, and itemDeleted gets each item while it is still valid.
PickList::~PickList()
{
    instanceList.erase(this);
    if (mirrorPrev_)
        mirrorPrev_->mirrorNext_ = mirrorNext_;
    if (mirrorNext_)
        mirrorNext_->mirrorPrev_ = mirrorPrev_;
    deleteChooser_.reset();
    for (auto &item : items_) {
        // The button would call an item that is gone.
        XtDestroyWidget(item->button);
        if (itemDeleted)
            itemDeleted(item.get(), item->data);
    }
}

int PickList::getMaxItems() { return maxItems; }
void PickList::setMaxItems(int count) { maxItems = count; }
const std::set<PickList *> &PickList::getInstanceList() { return instanceList; }

void PickList::create(Widget pane, bool hasDelete, const char *deleteLabel, char mnemonic, Widget insertAfter)
{
    pane_ = pane;
    WidgetList children = nullptr;
    Cardinal childCount = 0;
    XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &childCount, nullptr);
    // -1 means no position was asked for and the widgets go at the end of the pane. With
    // insertAfter at position 3, the separator gets 4, the delete separator 5 and the delete entry
    // 6; items are later inserted from 5 on and push the last two down.
    int p = insertAfter ? positionOf(insertAfter) + 1 : -1;
    if (childCount > 0) {
        separator_ = XtCreateManagedWidget("PickListSeparator", xmSeparatorWidgetClass, pane, nullptr, 0);
        if (p >= 0)
            XtVaSetValues(separator_, XmNpositionIndex, static_cast<short>(p), nullptr);
    }
    hasDeleteItem = hasDelete;
    if (!hasDelete)
        return;
    deleteSeparator = XtVaCreateManagedWidget("PickListDeleteSeparator", xmSeparatorWidgetClass, pane,
                                               XmNsensitive, False, nullptr);
    deleteLabel_ = deleteLabel ? deleteLabel : text("Remove items from menu");
    // Only the menu entry gets the dots; deleteLabel_ stays without them for the delete window.
    const std::string entry = deleteLabel_ + "...";
    XmString s = XmStringCreateLocalized(const_cast<char *>(entry.c_str()));
    deleteEntry_ = XtVaCreateManagedWidget("PickListDeleteItemsMenuItem", xmPushButtonWidgetClass, pane,
                                           XmNlabelString, s, XmNsensitive, False, nullptr);
    XmStringFree(s);
    if (mnemonic)
        XtVaSetValues(deleteEntry_, XmNmnemonic, static_cast<KeySym>(mnemonic), nullptr);
    XtAddCallback(deleteEntry_, XmNactivateCallback, onDeleteEntry, this);
    if (p >= 0) {
        XtVaSetValues(deleteSeparator, XmNpositionIndex, static_cast<short>(p + 1), nullptr);
        XtVaSetValues(deleteEntry_, XmNpositionIndex, static_cast<short>(p + 2), nullptr);
    }
}

PickListItem *PickList::getFirstItem() { return items_.empty() ? nullptr : items_.front().get(); }

PickListItem *PickList::addItem(const char *label, void *data)
{
    PickListItem *item = addItemInternal(label, data);
    if (item)
        changeCallback(items_added, &label, 1);
    return item;
}

// A new item takes the place of the current first button. In an empty list it goes just below the
// separator, or at the top of the pane if there is none.
int PickList::firstPosition() const
{
    if (!items_.empty())
        return positionOf(items_.front()->button);
    return separator_ ? positionOf(separator_) + 1 : 0;
}

PickListItem *PickList::addItemInternal(const char *label, void *data)
{
    // The rest of the chain gets the item first. Those lists are not notified of the addition,
    // since items_added is raised in addItem only.
    if (mirrorNext_)
        mirrorNext_->addItemInternal(label, data);
    auto item = std::make_unique<PickListItem>(PickListItem{this, nullptr, data, label});
    XmString s = XmStringCreateLocalized(const_cast<char *>(label));
    item->button = XtVaCreateManagedWidget(label, xmPushButtonWidgetClass, pane_, XmNlabelString, s,
                                           XmNpositionIndex, static_cast<short>(firstPosition()), nullptr);
    XmStringFree(s);
    // The raw pointer given to the callback stays good when items_ reorders or grows, because only
    // the unique_ptrs move and not the items they own.
    XtAddCallback(
        item->button, XmNactivateCallback, [](Widget, XtPointer i, XtPointer) { static_cast<PickListItem *>(i)->push(); },
        item.get());
    PickListItem *made = item.get();
    items_.insert(items_.begin(), std::move(item));
    reorder();
    syncMenuItems();
    // A size of one means the list was empty before, so there is now something to delete.
    if (items_.size() == 1)
        enableDeleteEntry(true);
    if (count() > maxItems)
        deleteExtraItems();
    return made;
}

// Gives the buttons consecutive positions in items_ order. With the separator at 2, three items
// get 3, 4 and 5. Call it after every change of order in items_, or the menu shows the old one.
void PickList::syncMenuItems()
{
    if (items_.empty())
        return;
    int position = separator_ ? positionOf(separator_) + 1 : 0;
    for (auto &item : items_)
        XtVaSetValues(item->button, XmNpositionIndex, static_cast<short>(position++), nullptr);
}

bool PickList::push(void *data, unsigned char respond)
{
    if (!pushInternal(data, respond))
        return false;
    for (auto &item : items_)
        if (item->data == data) {
            const char *label = item->label.c_str();
            changeCallback(item_pushed, &label, 1);
            break;
        }
    return true;
}

bool PickList::pushInternal(void *data, unsigned char respond)
{
    // Clones follow the reordering but get respond 0, so pushResponse does not run for them.
    if (mirrorNext_)
        mirrorNext_->pushInternal(data, 0);
    for (auto &item : items_)
        if (item->data == data)
            return push(item.get(), respond);
    return false;
}

bool PickList::push(PickListItem *item, unsigned char respond)
{
    if (!item)
        return false;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto &i) { return i.get() == item; });
    if (moveToTop && it != items_.end() && it != items_.begin()) {
        // Moves the pushed item to the front and keeps the others in order: pushing C in A B C D
        // gives C A B D.
        std::rotate(items_.begin(), it, it + 1);
        syncMenuItems();
    }
    if (respond)
        pushResponse(item);
    return true;
}

void PickList::changeCallback(int, const char *const *, int) {}

void PickList::sensitivity(bool on)
{
    for (auto &item : items_)
        XtSetSensitive(item->button, on);
    if (mirrorNext_)
        mirrorNext_->sensitivity(on);
}

PickListItem *PickList::findItemByLabel(const char *label)
{
    for (auto &item : items_)
        if (item->label == label)
            return item.get();
    return nullptr;
}

// Sets a result of 1 for every label; chosenItemsToDelete removes a row from the window only where
// its result is nonzero.
void PickList::guiDeleteItems(Widget, int count, const char *const *labels, unsigned char *results)
{
    deleteItems(count, labels);
    std::fill(results, results + count, 1);
}

void PickList::deleteAllItems()
{
    // The labels are copied because deletion frees the items that hold them, and changeCallback
    // needs them afterwards.
    std::vector<std::string> labels;
    for (auto &item : items_)
        labels.push_back(item->label);
    for (const std::string &label : labels)
        deleteItemByLabel(label.c_str());
    changeCallback(items_deleted, pointers(labels).data(), static_cast<int>(labels.size()));
}

// The labels are read again after the deletions, so they must not point into the items being
// deleted.
void PickList::deleteItems(int count, const char *const *labels)
{
    for (int i = 0; i < count; ++i)
        deleteItemByLabel(labels[i]);
    changeCallback(items_deleted, labels, count);
}

void PickList::deleteItemByLabel(const char *label)
{
    if (mirrorNext_)
        mirrorNext_->deleteItemByLabel(label);
    if (PickListItem *item = findItemByLabel(label))
        deleteItem(item);
}

void PickList::deleteItem(PickListItem *item)
{
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto &i) { return i.get() == item; });
    if (it == items_.end())
        return;
    // Ownership moves to a local so that the item leaves the list first but is still alive for
    // itemDeleted; it is freed on return.
    std::unique_ptr<PickListItem> gone = std::move(*it);
    items_.erase(it);
    XtDestroyWidget(gone->button);
    if (itemDeleted)
        itemDeleted(gone.get(), gone->data);
    if (items_.empty())
        enableDeleteEntry(false);
}

void PickList::deleteExtraItems()
{
    if (count() <= maxItems)
        return;
    std::vector<std::string> labels;
    // Labels are collected before the items go. With maxItems 3 and five items, those at indexes 3
    // and 4 are reported, while the loop below removes 4 and then 3.
    for (auto it = items_.begin() + maxItems; it != items_.end(); ++it)
        labels.push_back((*it)->label);
    while (count() > maxItems)
        deleteItem(items_.back().get());
    changeCallback(items_deleted, pointers(labels).data(), static_cast<int>(labels.size()));
}

void PickList::enableDeleteEntry(bool on)
{
    if (!hasDeleteItem)
        return;
    XtSetSensitive(deleteEntry_, on);
    XtSetSensitive(deleteSeparator, on);
}

// Appends at the tail, so calling this on any list in a chain keeps the existing links.
void PickList::setCloneChain(PickList *other)
{
    PickList *last = this;
    while (last->mirrorNext_)
        last = last->mirrorNext_;
    last->mirrorNext_ = other;
    other->mirrorPrev_ = last;
}

void PickList::setMirror(PickList *other)
{
    // A list has a single mirrorPrev_, so one that already follows another list is refused.
    if (!other || other == this || other->mirrorPrev_)
        return;
    for (PickList *l = mirrorNext_; l; l = l->mirrorNext_)
        if (l == other)
            return;
    // Each addition goes to the front, so copying runs backwards: A B C is added as C, B, A and
    // ends up as A B C.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        other->addItemInternal(buttonLabel((*it)->button).c_str(), (*it)->data);
    setCloneChain(other);
}

void PickList::createDeleteChooser()
{
    deleteChooser_ = std::make_unique<ListChooserWindow>(getTopShell(pane_), deleteLabel_.c_str(),
                                                         text("Delete Chooser"), this, onChosen, text("OK"),
                                                         text("Remove"), text("Cancel"), nullptr);
    deleteChooser_->setSelectionPolicy(XmEXTENDED_SELECT);
    XtVaSetValues(deleteChooser_->list, XmNvisibleItemCount, 10, nullptr);
    deleteChooser_->doubleClickIndex = ok_button;
    deleteChooser_->closeIndex = cancel_button;
    // This callback belongs to the XmEXTENDED_SELECT policy set above; another policy would need
    // its own callback to keep the Remove button current.
    XtAddCallback(
        deleteChooser_->list, XmNextendedSelectionCallback,
        [](Widget, XtPointer self, XtPointer) { static_cast<PickList *>(self)->updateRemoveButton(); }, this);
}

void PickList::updateRemoveButton()
{
    int selected = 0;
    XtVaGetValues(deleteChooser_->list, XmNselectedItemCount, &selected, nullptr);
    if (selected > 0)
        enableDeleteChooserButton();
    else
        disableDeleteChooserButton();
}

void PickList::enableDeleteChooserButton() { XtSetSensitive(deleteChooser_->getButton(remove_button), True); }

void PickList::disableDeleteChooserButton() { XtSetSensitive(deleteChooser_->getButton(remove_button), False); }

// The rows carry the button text, while deletion compares with the item's label, so the two must
// agree for a chosen row to find its item.
void PickList::addItemToDeleteChooser(PickListItem *item) { deleteChooser_->choice(buttonLabel(item->button).c_str()); }

void PickList::addItemsToDeleteChooser()
{
    for (auto &item : items_)
        addItemToDeleteChooser(item.get());
}

void PickList::chooseItemsToDelete()
{
    if (!deleteChooser_)
        createDeleteChooser();
    deleteChooser_->clearChoices();
    disableDeleteChooserButton();
    addItemsToDeleteChooser();
    deleteChooser_->showWindow();
}

// OK and Remove both delete the selected rows, but OK also closes the window. With nothing
// selected, OK just closes and Remove shows an error.
void PickList::chosenItemsToDelete(ListChooserWindow *chooser, int button)
{
    if (button == cancel_button) {
        chooser->hide();
        return;
    }
    if (button != ok_button && button != remove_button)
        return;
    int *positions = nullptr, count = 0;
    if (!XmListGetSelectedPos(chooser->list, &positions, &count) || count == 0) {
        if (button == ok_button)
            chooser->hide();
        else
            showError(chooser->shell, text("Need to select items to delete"));
        return;
    }
    const std::vector<std::string> all = listItems(chooser->list);
    std::vector<std::string> labels;
    // Motif list positions start at 1, the vector at 0.
    for (int i = 0; i < count; ++i)
        labels.push_back(all[static_cast<std::size_t>(positions[i] - 1)]);
    std::vector<unsigned char> results(labels.size(), 0);
    guiDeleteItems(chooser->list, count, pointers(labels).data(), results.data());
    // Goes from the last position to the first so that the remaining positions stay right: with 2
    // and 5 selected, deleting 2 first would move the other row to 4.
    for (int i = count - 1; i >= 0; --i)
        if (results[static_cast<std::size_t>(i)])
            XmListDeletePos(chooser->list, positions[i]);
    XtFree(reinterpret_cast<char *>(positions));
    if (button == ok_button)
        chooser->hide();
    // Deleting rows from the program does not raise the selection callback, so the Remove button
    // is updated by hand.
    updateRemoveButton();
}

void PickList::onDeleteEntry(Widget, XtPointer self, XtPointer) { static_cast<PickList *>(self)->chooseItemsToDelete(); }

void PickList::onChosen(ListChooserWindow *chooser, void *self, int button, int)
{
    static_cast<PickList *>(self)->chosenItemsToDelete(chooser, button);
}
