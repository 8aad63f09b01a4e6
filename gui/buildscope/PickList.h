// A menu of recently used items: push buttons in a menu pane, the newest on top, at most
// getMaxItems() of them, an optional entry that opens a chooser to remove items, and mirror
// lists in other menus that get the same additions, deletions and promotions. Subclasses
// answer a chosen item (pushResponse) and hear of changes (changeCallback).
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rwcollect.h"

class ListChooserWindow;
class PickList;

struct PickListItem {
    PickList *list;
    Widget button;
    void *data;
    std::string label;
    // Pushes the item in its own list and answers it.
    void push();
};

class PickList : public RWCollectable {
public:
    // The kinds of change.
    enum { items_added = 1, items_deleted = 2, item_pushed = 3 };
    using ItemDeleted = void (*)(PickListItem *item, void *data);

    explicit PickList(Widget pane);
    // With a delete entry labelled DELETE_LABEL (null: "Remove items from menu").
    PickList(Widget pane, const char *deleteLabel, char mnemonic);
    // Placed after INSERT_AFTER; a delete entry only with a label.
    PickList(Widget pane, Widget insertAfter, const char *deleteLabel, char mnemonic);
    // Destroys the item buttons: destroy a list before its menu pane.
    ~PickList() override;
    PickList(const PickList &) = delete;

    static int getMaxItems();
    static void setMaxItems(int count);
    static const std::set<PickList *> &getInstanceList();

    virtual PickListItem *getFirstItem();
    // Null when nothing was made.
    virtual PickListItem *addItem(const char *label, void *data);
    virtual void pushResponse(PickListItem *) {}
    virtual bool push(void *data, unsigned char respond);
    virtual void reorder() {}
    virtual void changeCallback(int change, const char *const *labels, int count);
    virtual void syncMenuItems();
    virtual void sensitivity(bool on);
    virtual PickListItem *findItemByLabel(const char *label);
    // Deletes the items of LABELS, marking each result 1.
    virtual void guiDeleteItems(Widget widget, int count, const char *const *labels, unsigned char *results);
    virtual void deleteAllItems();
    virtual void deleteItems(int count, const char *const *labels);
    virtual void deleteItemByLabel(const char *label);
    virtual void deleteItem(PickListItem *item);
    virtual void deleteExtraItems();
    virtual void chooseItemsToDelete();
    virtual void chosenItemsToDelete(ListChooserWindow *chooser, int button);
    // The delete chooser's Remove button, and its choices: one per item, in list order.
    virtual void enableDeleteChooserButton();
    virtual void disableDeleteChooserButton();

    // OTHER gets this list's items and joins the end of its clone chain; refused for null,
    // for this list, and for a list that has a predecessor or already follows this one.
    void setMirror(PickList *other);
    void setCloneChain(PickList *other);
    int count() const { return static_cast<int>(items_.size()); }
    const std::vector<std::unique_ptr<PickListItem>> &items() const { return items_; }
    PickList *mirrorNext() const { return mirrorNext_; }
    PickList *mirrorPrev() const { return mirrorPrev_; }
    ListChooserWindow *deleteChooser() const { return deleteChooser_.get(); }
    Widget deleteEntry() const { return deleteEntry_; }

    ItemDeleted itemDeleted = nullptr;
    bool moveToTop = true;

protected:
    friend struct PickListItem;
    virtual PickListItem *addItemInternal(const char *label, void *data);
    virtual bool pushInternal(void *data, unsigned char respond);
    virtual bool push(PickListItem *item, unsigned char respond);
    virtual void addItemsToDeleteChooser();
    virtual void addItemToDeleteChooser(PickListItem *item);
    virtual void createDeleteChooser();

private:
    void create(Widget pane, bool hasDelete, const char *deleteLabel, char mnemonic, Widget insertAfter);
    void enableDeleteEntry(bool on);
    void updateRemoveButton();
    int firstPosition() const;
    static void onDeleteEntry(Widget, XtPointer, XtPointer);
    static void onChosen(ListChooserWindow *chooser, void *self, int button, int item);

    std::vector<std::unique_ptr<PickListItem>> items_;  // newest first
    Widget pane_ = nullptr, separator_ = nullptr, deleteSeparator = nullptr, deleteEntry_ = nullptr;
    PickList *mirrorNext_ = nullptr, *mirrorPrev_ = nullptr;
    bool hasDeleteItem = true;
    std::string deleteLabel_;
    std::unique_ptr<ListChooserWindow> deleteChooser_;

    static inline int maxItems = 20;                 // of every list
    static inline std::set<PickList *> instanceList;  // the live lists
};
