// The menus of recent build requests: the target pick list in the Build menu (choosing an
// entry builds it) and its mirror in Edit Target (choosing opens the target dialog on it).
// The items' data are the requests, owned by the lists.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <vector>

#include "PickList.h"

class Bs_build_target;
class Bs_target;
class Build_picklist;
class Tool;

// What the target dialog and the pick lists need of the build output window.
class TargetOwner {
public:
    virtual ~TargetOwner() = default;
    virtual std::string titleText() const = 0;
    // The request of the last build, or none.
    virtual Bs_build_target *currentRequest() const = 0;
    virtual Build_picklist &targetPicklist() = 0;
    virtual Bs_target &targetDialog() = 0;
    virtual bool createWindow() = 0;
    // Builds the first request of the target pick list.
    virtual void build() = 0;
    virtual void updateMessageArea(const Bs_build_target &request) = 0;
    virtual void clearMessage() = 0;
    // hivebuild was found at start.
    virtual bool hivebuildFound() const = 0;
    // The tool that hears of changes to the lists, or none.
    virtual Tool *tool() const = 0;
};

class Bs_request_picklist : public PickList {
public:
    Bs_request_picklist(Widget pane, TargetOwner &owner);
    Bs_request_picklist(Widget pane, Widget insertAfter, const char *deleteLabel, TargetOwner &owner);
    void guiDeleteItems(Widget widget, int count, const char *const *labels, unsigned char *results) override;
    void changeCallback(int change, const char *const *labels, int count) override;
    TargetOwner &owner() const { return owner_; }

private:
    static void releaseRequest(PickListItem *item, void *request);
    TargetOwner &owner_;
};

class BuildEdit_picklist : public Bs_request_picklist {
public:
    BuildEdit_picklist(Widget editMenu, TargetOwner &owner) : Bs_request_picklist(editMenu, owner) {}
    void pushResponse(PickListItem *item) override;
};

class Build_picklist : public Bs_request_picklist {
public:
    // Items after INSERT_AFTER in MENU, mirrored in EDIT_MENU; unless NO_DEFAULT, one default
    // request to start with.
    Build_picklist(Widget menu, Widget insertAfter, Widget editMenu, bool noDefault, TargetOwner &owner);
    ~Build_picklist() override;

    // A new default request in the tool's directory when the list is empty.
    void addDefaultItem();
    // The item of a request with REQUEST's key first, brought up to date with REQUEST's other
    // settings; else REQUEST as a new item. The request in the list.
    Bs_build_target &addTarget(std::unique_ptr<Bs_build_target> request);
    // The request of an item with REQUEST's key, brought up to date with REQUEST's other
    // settings (macros, environment, options, command); none when no item has that key.
    Bs_build_target *find_target(const Bs_build_target &request);
    // Moves the item of REQUEST (one of the list) to the top.
    void addTarget(Bs_build_target &request);
    Bs_build_target *find_target(const std::string &label);
    PickListItem *find_target_item(const std::string &label);
    Bs_build_target *first();
    PickListItem *getFirstItemCreate() { return getFirstItem(); }
    void pushResponse(PickListItem *item) override;
    BuildEdit_picklist &editList() { return *edit_; }

    // A dropped request that is still in use (its build runs, or it is the window's current
    // request) is kept until it is not.
    void retire(Bs_build_target *request);

private:
    void pruneRetired();
    std::unique_ptr<BuildEdit_picklist> edit_;
    std::vector<std::unique_ptr<Bs_build_target>> retired_;
};
