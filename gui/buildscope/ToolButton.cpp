/*
 * Implements command buttons that hold a verb and hand it to the tool registry when pressed, along
 * with the chains the buttons form through next. Chains are copied with the virtual dup, so each
 * button keeps its own type, and are freed with deleteList. Sensitivity comes from tables matched
 * by verb, and is stored in the button as well as passed to its widget. Copies share the widget
 * and pixmaps of their source, and deleting a button destroys neither.
 */
#include "ToolButton.h"

#include <Xm/Xm.h>
#include <cstring>
#include <libintl.h>

#include "Tool.h"

namespace {
constexpr int icon_size = 20;
}

ToolButton *ToolButton::dup() const
{
    auto *b = new ToolButton;
    b->copyFrom(*this);
    b->verb = verb;
    b->flag = flag;
    return b;
}

// Leaves out verb, flag and next. The dup methods add the first two, and copyList does the
// linking.
void ToolButton::copyFrom(const ToolButton &o)
{
    label = o.label;
    tag = o.tag;
    toolName = o.toolName;
    helpText = o.helpText;
    sensitive = o.sensitive;
    auxText1 = o.auxText1;
    auxText2 = o.auxText2;
    widget = o.widget;
}

ToolButton *ToolButton::copyList(const ToolButton *chain)
{
    // tail points to the link to be filled next, first head and then each copy's next, so an empty
    // chain gives null without a special case.
    ToolButton *head = nullptr, **tail = &head;
    for (const ToolButton *b = chain; b; b = b->next) {
        *tail = b->dup();
        tail = &(*tail)->next;
    }
    return head;
}

void ToolButton::deleteList(ToolButton *chain)
{
    while (chain) {
        // The link has to be read before the delete, which frees the object holding it.
        ToolButton *next = chain->next;
        delete chain;
        chain = next;
    }
}

const VerbSense *ToolButton::entryFor(const VerbSense *table) const
{
    for (const VerbSense *e = table; e && e->verb; ++e)
        if (verb == e->verb)
            return e;
    return nullptr;
}

// A button whose verb is not in the table keeps its state. Without a widget the value is still
// recorded in sensitive.
void ToolButton::sensitivity(const VerbSense *table)
{
    if (const VerbSense *e = entryFor(table)) {
        sensitive = e->sensitive;
        if (widget)
            XtSetSensitive(widget, sensitive);
    }
}

void ToolButton::sensitivityList(ToolButton *chain, const VerbSense *table)
{
    for (ToolButton *b = chain; b; b = b->next)
        b->sensitivity(table);
}

void ToolButton::activate(void *) { toolPerformVerb(nullptr, verb.c_str(), nullptr); }

char *ToolButton::getHelpMsg() const
{
    // Both results come from malloc, so the caller releases either one with free.
    if (char *help = toolHelpOnVerb(verb.c_str()))
        return help;
    return ::strdup(helpText.c_str());
}

ToolBBButton *ToolBBButton::dup() const
{
    auto *b = new ToolBBButton;
    b->copyFromBB(*this);
    b->verb = verb;
    b->flag = flag;
    return b;
}

void ToolBBButton::copyFromBB(const ToolBBButton &o)
{
    copyFrom(o);
    spacing = o.spacing;
    iconFile = o.iconFile;
    pixmap = o.pixmap;
    insensitivePixmap = o.insensitivePixmap;
    messageArea = o.messageArea;
    helpShowing = o.helpShowing;
}

void ToolBBButton::sensitivity(const VerbSense *table)
{
    if (const VerbSense *e = entryFor(table)) {
        sensitive = e->sensitive;
        if (widget)
            XtVaSetValues(widget, XmNsensitive, static_cast<Boolean>(sensitive), nullptr);
    }
}

void ToolBBButton::createInsensitiveImage(Widget w, Pixel background)
{
    // Without an icon nothing is made and insensitivePixmap keeps its value.
    if (!pixmap)
        return;
    Display *d = XtDisplay(w);
    Screen *screen = XtScreen(w);
    insensitivePixmap = XCreatePixmap(d, RootWindowOfScreen(screen), icon_size, icon_size, DefaultDepthOfScreen(screen));
    GC gc = XCreateGC(d, insensitivePixmap, 0, nullptr);
    // XCopyArea needs equal depths, so the icon must have the screen's default depth like the new
    // pixmap.
    XCopyArea(d, pixmap, insensitivePixmap, gc, 0, 0, icon_size, icon_size, 0, 0);
    XSetForeground(d, gc, background);
    for (int i = 0; i < icon_size; ++i)
        for (int j = i % 2; j < icon_size; j += 2)
            XDrawPoint(d, insensitivePixmap, gc, j, i);
    XFreeGC(d, gc);
}

// The caller owns the chain and can free it with deleteList; a count of 0 gives null.
// iconDirectory gets its slash here, so it should come without one.
ToolBBButton *makeToolBBButtonChain(const ToolBBButtonEntry *entries, size_t count, const std::string &tool,
                                    const std::string &iconDirectory)
{
    ToolBBButton *first = nullptr;
    ToolButton *last = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const ToolBBButtonEntry &e = entries[i];
        auto *b = new ToolBBButton;
        b->label = gettext(e.label);
        b->verb = e.verb;
        b->iconFile = iconDirectory + "/" + e.icon;
        b->helpText = gettext(e.tip);
        b->toolName = tool;
        b->spacing = 2;
        b->flag = 0;
        if (last)
            last->next = b;
        else
            first = b;
        last = b;
    }
    return first;
}
