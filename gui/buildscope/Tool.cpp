/*
 * Holds the process's list of named tools and routes verbs to them. The text before a verb's first
 * dot selects the tool; when no local tool has that name, the verb goes to the editor server if
 * there is a connection. Registering and deregistering change the local list first and then tell
 * the server. The list stores bare pointers, so a tool must be deregistered before it is
 * destroyed.
 */
#include "Tool.h"

#include <cstdio>
#include <cstring>

namespace {
std::forward_list<ToolEntry> &registry()
{
    static std::forward_list<ToolEntry> entries;
    return entries;
}

EditorControl *editor = nullptr;

bool editor_connected() { return editor && editor->hasSurrogate(); }

// The tool owning VERB: the entry named exactly like the part before its first dot.
Tool *owner_of(const char *verb)
{
    const char *dot = verb ? std::strchr(verb, '.') : nullptr;
    if (!dot)
        return nullptr;
    const std::string name(verb, static_cast<std::size_t>(dot - verb));
    return findLocalRegisteredTool(name.c_str());
}
}

char *Tool::helpOnVerb(const char *) { return nullptr; }

void Tool::setToolsDirectory(const char *dir)
{
    if (dir && *dir && directory != dir)
        directory = dir;
}

void toolRegister(const char *name, Tool *tool)
{
    if (findLocalRegisteredTool(name))
        return;
    registry().push_front({tool, name});
    if (editor_connected())
        editor->sendToolRegister(name);
}

void toolDeregister(const char *name, Tool *)
{
    std::forward_list<ToolEntry> &entries = registry();
    auto before = entries.before_begin();
    // before trails one node behind, since a forward_list can only erase the node after a given
    // one. The loop must end right after the erase, as it then refers to a freed node.
    for (auto it = entries.begin(); it != entries.end(); before = it++)
        if (it->name == name) {
            entries.erase_after(before);
            break;
        }
    if (editor)
        editor->sendToolDeregister(name);
}

Tool *findLocalRegisteredTool(const char *name)
{
    for (const ToolEntry &e : registry())
        if (name && e.name == name)
            return e.tool;
    return nullptr;
}

Tool *getToolByIndex(int index)
{
    // With three tools registered, 0 gives the last one registered and 2 the first; a negative
    // index finds none.
    for (const ToolEntry &e : registry())
        if (index-- == 0)
            return e.tool;
    return nullptr;
}

const std::forward_list<ToolEntry> &getLocalTools() { return registry(); }

char *toolHelpOnVerb(const char *verb)
{
    Tool *tool = owner_of(verb);
    return tool ? tool->helpOnVerb(verb) : nullptr;
}

void toolPerformVerb(void *clientData, const char *verb, FilePositions *positions)
{
    const char *dot = verb ? std::strchr(verb, '.') : nullptr;
    if (!dot || dot == verb) {
        std::fprintf(stderr, "Verb '%s' is ill-formed\n", verb ? verb : "");
        return;
    }
    // A local tool takes precedence over the server. With neither, the verb is dropped without a
    // message.
    if (Tool *tool = owner_of(verb))
        tool->performVerb(clientData, verb, positions);
    else if (editor_connected())
        editor->sendPerformVerb(clientData, verb, positions);
}

// Reaches only the tools registered at the time of the call; a later one does not receive the
// directory.
void setToolsDirectory(const char *directory)
{
    if (!directory)
        return;
    for (const ToolEntry &e : registry())
        e.tool->setToolsDirectory(directory);
}

void setToolsRestoreDirectories(bool restore)
{
    for (const ToolEntry &e : registry())
        e.tool->restoreDirectories = restore;
}

// The control is not owned and must stay alive until another or null is recorded.
void ECtoolEditorControl(EditorControl *control) { editor = control; }
