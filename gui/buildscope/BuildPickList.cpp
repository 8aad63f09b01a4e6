/*
 * Keeps two mirrored menus of build requests: choosing an entry in one builds it, choosing it in
 * the other opens the target dialog on it. Each item carries a raw pointer to its request.
 * Ownership enters the lists through addTarget, which releases the pointer into a new item, and
 * leaves them through releaseRequest, which hands the pointer to retire once the last list of the
 * chain has dropped the item. Both menus reach the shared window, dialog and target list through
 * the TargetOwner.
 */
#include "BuildPickList.h"

#include <Xm/Label.h>
#include <algorithm>
#include <libintl.h>

#include "BuildExecutors.h"
#include "BuildRequest.h"
#include "ShellUtil.h"
#include "TargetDialog.h"
#include "Tool.h"

namespace {
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

// A missing item gives a null request, so first() and the label lookup answer null when there is
// nothing to return.
Bs_build_target *requestOf(PickListItem *item) { return item ? static_cast<Bs_build_target *>(item->data) : nullptr; }

bool inUse(Bs_build_target *request, TargetOwner &owner)
{
    return request->executor().running() || owner.currentRequest() == request;
}
}

Bs_request_picklist::Bs_request_picklist(Widget pane, TargetOwner &owner) : PickList(pane), owner_(owner)
{
    itemDeleted = releaseRequest;
}

Bs_request_picklist::Bs_request_picklist(Widget pane, Widget insertAfter, const char *deleteLabel, TargetOwner &owner)
    : PickList(pane, insertAfter, deleteLabel, 0), owner_(owner)
{
    itemDeleted = releaseRequest;
}

void Bs_request_picklist::releaseRequest(PickListItem *item, void *request)
{
    // Every list of the chain drops the item; the last one frees the request.
    if (item->list->mirrorNext())
        return;
    static_cast<Bs_request_picklist *>(item->list)->owner().targetPicklist().retire(
        static_cast<Bs_build_target *>(request));
}

// A deletion started in either menu is carried out on the target list. The comparison with this
// also ends the forwarding: without it the target list would call itself forever.
void Bs_request_picklist::guiDeleteItems(Widget widget, int count, const char *const *labels, unsigned char *results)
{
    Build_picklist &targets = owner_.targetPicklist();
    if (&targets == this)
        PickList::guiDeleteItems(widget, count, labels, results);
    else
        targets.guiDeleteItems(widget, count, labels, results);
}

// The message is cleared for every change but an addition, even when no tool is listening.
void Bs_request_picklist::changeCallback(int change, const char *const *labels, int count)
{
    if (change != items_added)
        owner_.clearMessage();
    Tool *tool = owner_.tool();
    if (!tool)
        return;
    if (change == items_added)
        tool->worksetSectionAdd(labels, count);
    else if (change == items_deleted)
        tool->worksetSectionDelete(labels, count);
    else if (change == item_pushed)
        tool->worksetSectionPush(labels, count);
}

void BuildEdit_picklist::pushResponse(PickListItem *item)
{
    Bs_build_target *request = requestOf(item);
    owner().targetPicklist().addTarget(*request);
    owner().createWindow();
    owner().targetDialog().show_dialog(request, getTopShell(XtParent(item->button)));
}

Build_picklist::Build_picklist(Widget menu, Widget insertAfter, Widget editMenu, bool noDefault, TargetOwner &owner)
    : Bs_request_picklist(menu, insertAfter, text("Remove targets from menu"), owner),
      edit_(std::make_unique<BuildEdit_picklist>(editMenu, owner))
{
    setMirror(edit_.get());
    if (!noDefault)
        addDefaultItem();
}

// The edit list has no list after it, so with its hook still set it would retire requests that
// this list's items still point to. The plain delete set below avoids retire, which needs the
// dialog and retired_ while this object is being taken apart.
Build_picklist::~Build_picklist()
{
    // The edit list goes first; then no list follows this one and, unless it mirrors another
    // list (whose requests they are), its items free their requests.
    edit_->itemDeleted = nullptr;
    edit_.reset();
    if (mirrorPrev())
        itemDeleted = nullptr;
    else
        itemDeleted = [](PickListItem *, void *request) { delete static_cast<Bs_build_target *>(request); };
}

void Build_picklist::addDefaultItem()
{
    if (count() > 0)
        return;
    auto request = std::make_unique<Bs_build_target>();
    // The default request supplies the makefile, target and command. The new request copies them
    // before the assignment destroys the old one.
    if (const Tool *tool = findLocalRegisteredTool("build"); tool && !tool->directory.empty())
        request = std::make_unique<Bs_build_target>(tool->directory, request->makefile(), request->target(),
                                                    Bs_macro_list{}, Bs_environment{}, std::nullopt,
                                                    request->command());
    addTarget(std::move(request));
}

// When the key is already listed, the request passed in is destroyed on return, so callers must go
// on with the returned reference.
Bs_build_target &Build_picklist::addTarget(std::unique_ptr<Bs_build_target> request)
{
    owner().createWindow();
    if (Bs_build_target *known = find_target(*request)) {
        addTarget(*known);
        return *known;
    }
    Bs_build_target *made = request.release();
    addItem(made->label().c_str(), made);
    return *made;
}

void Build_picklist::addTarget(Bs_build_target &request)
{
    push(&request, 0);
}

// This lookup also changes the match: a request that differs only in its macros finds the old item
// and overwrites that item's settings.
Bs_build_target *Build_picklist::find_target(const Bs_build_target &request)
{
    for (const auto &item : items()) {
        Bs_build_target *known = requestOf(item.get());
        if (known->compare(request)) {
            known->verify_nonkey_items(request.macros(), request.environment(), request.options(), request.command());
            return known;
        }
    }
    return nullptr;
}

PickListItem *Build_picklist::find_target_item(const std::string &label)
{
    for (const auto &item : items())
        if (requestOf(item.get())->label() == label)
            return item.get();
    return nullptr;
}

Bs_build_target *Build_picklist::find_target(const std::string &label) { return requestOf(find_target_item(label)); }

Bs_build_target *Build_picklist::first() { return requestOf(getFirstItem()); }

// The request must move to the top first, because build() takes the first one in the list.
void Build_picklist::pushResponse(PickListItem *item)
{
    addTarget(*requestOf(item));
    owner().createWindow();
    owner().build();
}

// The dialog has to forget the request before it can be deleted, or it would keep a dangling
// pointer.
void Build_picklist::retire(Bs_build_target *request)
{
    pruneRetired();
    owner().targetDialog().forget(request);
    if (inUse(request, owner()))
        retired_.emplace_back(request);
    else
        delete request;
}

// A retired request that has become idle is freed here at the next retirement, or else together
// with the list.
void Build_picklist::pruneRetired()
{
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [&](const auto &r) { return !inUse(r.get(), owner()); }),
                   retired_.end());
}
