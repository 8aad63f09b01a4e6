// Tools and the process-wide tool registry. A verb is a tool name, a dot and a verb name
// ("build.next-error"); the registry performs it on the local tool of that name, or sends it
// to the editor server through the recorded editor control.
#pragma once
#include <X11/Intrinsic.h>
#include <forward_list>
#include <string>

#include "rwcollect.h"

struct FilePositions;  // the editor's file positions that come with a verb
class PickList;
class Session;

class Tool : public RWCollectable {
public:
    virtual void performVerb(void *clientData, const char *verb, FilePositions *positions) = 0;
    // A new malloc help text of VERB, or null.
    virtual char *helpOnVerb(const char *verb);
    // Keeps a new non-empty directory that differs from the stored one.
    virtual void setToolsDirectory(const char *directory);
    // A parameter of this tool read from a session file; the tool's parameters written to one.
    virtual void loadSessionParameter(const char *, const char *) {}
    virtual void saveSession(Session &) {}
    virtual void minimizeWindows() {}
    virtual void maximizeWindows() {}
    // Shows again the windows that the loaded session had showing.
    virtual void reopenWindows() {}
    virtual void resetWindowConfiguration() {}
    // Closes the tool's windows, stopping its work.
    virtual void exit() {}
    // The labels of recent items that were added, deleted or pushed to the top of a list.
    virtual void worksetSectionUpdate() {}
    virtual void worksetSectionAdd(const char *const *, int) {}
    virtual void worksetSectionPush(const char *const *, int) {}
    virtual void worksetSectionDelete(const char *const *, int) {}
    virtual void clearWorksetData() {}
    // The tool's list of recent items, or none.
    virtual PickList *getPickList() { return nullptr; }
    // Lets the user define a new item, in a dialog over WIDGET's window.
    virtual void addNewItem(Widget) {}

    std::string directory;
    bool restoreDirectories = false;
};

// What the registry sends to the editor server: "EStoolRegister", "EStoolDeregister" and
// "ESperformVerb". Nothing is sent without a surrogate (no connection).
class EditorControl {
public:
    virtual ~EditorControl() = default;
    virtual bool hasSurrogate() const = 0;
    virtual void sendToolRegister(const char *name) = 0;
    virtual void sendToolDeregister(const char *name) = 0;
    virtual void sendPerformVerb(void *clientData, const char *verb, FilePositions *positions) = 0;
};

struct ToolEntry {
    Tool *tool;
    std::string name;
};

// A new name is added first (and registered with the editor server); a known one changes
// nothing.
void toolRegister(const char *name, Tool *tool);
// Drops the first entry of NAME; the editor server is told in any case.
void toolDeregister(const char *name, Tool *tool);
Tool *findLocalRegisteredTool(const char *name);
// From the newest (0); null past the end.
Tool *getToolByIndex(int index);
const std::forward_list<ToolEntry> &getLocalTools();
char *toolHelpOnVerb(const char *verb);
// An ill-formed verb (no ".", or "." first) is reported on standard error and dropped.
void toolPerformVerb(void *clientData, const char *verb, FilePositions *positions);
void setToolsDirectory(const char *directory);
void setToolsRestoreDirectories(bool restore);
// Records the editor control once the editor link has started (null: none).
void ECtoolEditorControl(EditorControl *control);
