// Command buttons: each performs its verb (Tool.h) when pressed and posts its help while the
// pointer is over it. ToolBBButton shows a 20x20 icon, greyed when insensitive.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

class MessageArea;

// A verb's sensitivity; tables end with a null verb.
struct VerbSense {
    const char *verb;
    unsigned char sensitive;
};

class ToolButton {
public:
    ToolButton() = default;
    ToolButton(const ToolButton &) = delete;
    ToolButton &operator=(const ToolButton &) = delete;
    virtual ~ToolButton() = default;
    virtual ToolButton *dup() const;
    virtual void sensitivity(const VerbSense *table);
    virtual void activate(void *clientData);

    // New malloc text: the owning tool's help on the verb, else the help text.
    char *getHelpMsg() const;
    void copyFrom(const ToolButton &other);
    static ToolButton *copyList(const ToolButton *chain);
    static void deleteList(ToolButton *chain);
    static void sensitivityList(ToolButton *chain, const VerbSense *table);

    std::string verb;
    unsigned char flag = 0;
    MessageArea *messageArea = nullptr;
    Widget widget = nullptr;
    unsigned char sensitive = 1;
    unsigned char helpShowing = 0;
    std::string label;
    int tag = 0;
    std::string toolName, helpText, auxText1, auxText2;
    ToolButton *next = nullptr;

protected:
    // The verb of the sensitivity table that names this button, or null.
    const VerbSense *entryFor(const VerbSense *table) const;
};

class ToolBBButton : public ToolButton {
public:
    ToolBBButton *dup() const override;
    void sensitivity(const VerbSense *table) override;
    // The icon with every pixel (j, i), j + i even, in BACKGROUND.
    void createInsensitiveImage(Widget widget, Pixel background);
    void copyFromBB(const ToolBBButton &other);

    int spacing = 2;
    std::string iconFile;  // without ".xpm"; empty: none
    Pixmap pixmap = 0, insensitivePixmap = 0;
};

// One button of a tool's bar: label, verb, icon (in the icon directory) and tip, all but the
// verb and the icon through the catalogue.
struct ToolBBButtonEntry {
    const char *label, *verb, *icon, *tip;
};

// A new chain of the buttons of TOOL, in order, with spacing 2 and flag 0.
ToolBBButton *makeToolBBButtonChain(const ToolBBButtonEntry *entries, size_t count, const std::string &tool,
                                    const std::string &iconDirectory);
