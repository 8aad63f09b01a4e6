/*
 * Keeps the tools and groups loaded from tool-box directories. A load resolves the directory,
 * collects its files, has them read into records and turns each record into a tool. The lists own
 * their entries, while the tools' next pointers merely mirror the list order, so relink has to
 * follow each change to the tool list. Searches take the first match, so tools loaded later hide
 * equal ones loaded before.
 */
#include "TgiToolbox.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ut_support.h"

// Writes to *load and *directory_out only once a usable file was found; the error returns leave
// both untouched.
int TGI_Toolbox::setDefaultsFiles(toolbox_struct *load, std::string *directory_out)
{
    const char *asked = resolveDirectory(load->have_directory ? load->directory.c_str() : nullptr);
    if (!asked)
        return TGI_NO_DIRECTORY;
    std::vector<char> dir(asked, asked + std::strlen(asked) + 1);
    if (!ut_is_directory(dir.data()))
        return TGI_NOT_A_DIRECTORY;
    std::string directory = dir.data();
    std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(directory.c_str()), closedir);
    if (!d)
        return TGI_NO_TOOLBOX_FILE;
    std::vector<std::string> files;
    while (dirent *e = readdir(d.get())) {
        // The last dot decides and case counts: "a.b.Tgi" is taken, "a.tgi" is not.
        const char *dot = std::strrchr(e->d_name, '.');
        if (!dot || std::strcmp(dot, ".Tgi") != 0)
            continue;
        std::string path = directory + "/" + e->d_name;
        // Unreadable files, and those past tgi_max_files, are passed over without an error. The
        // order is the one readdir gives, which is not sorted.
        if (access(path.c_str(), R_OK) == 0 && files.size() < std::size_t(tgi_max_files))
            files.push_back(path);
    }
    if (files.empty())
        return TGI_NO_TOOLBOX_FILE;
    load->files = std::move(files);
    *directory_out = directory;
    return TGI_OK;
}

int TGI_Toolbox::loadToolBox(const char *directory)
{
    toolbox_struct load;
    Tgi_init_toolbox(&load);
    if (directory) {
        load.directory = directory;
        load.have_directory = true;
    }
    std::string resolved;
    if (int code = setDefaultsFiles(&load, &resolved))
        return code;
    // Reached only after the file search succeeded, so a failed load leaves directory, tools and
    // groups as they were.
    directory_ = resolved;
    std::vector<tb_tool_struct> records;
    std::string groups_text;
    Tgi_read_all_config_files(load, records, groups_text);
    // New tools stand in front, in reading order.
    std::list<std::unique_ptr<TGI_Tool>> fresh;
    for (const tb_tool_struct &r : records) {
        fresh.push_back(std::make_unique<TGI_Tool>());
        // The code is not looked at: a tool that fails validation stays in the list with its error
        // flag set, and findTool skips it.
        fresh.back()->putData(r);
    }
    // Splicing moves the list nodes, so pointers to tools handed out earlier stay valid.
    tools_.splice(tools_.begin(), fresh);
    relink();
    Tgi_free_toolbox(&load);
    // Groups stand in reverse reading order.
    std::size_t at = 0;
    while ((at = groups_text.find_first_not_of(" \t", at)) != std::string::npos) {
        std::size_t end = groups_text.find_first_of(" \t", at);
        // Pushing to the front turns the order round: " A B" ends up as B, A, ahead of the groups
        // already held.
        groups_.push_front(std::make_unique<TGI_Group>(groups_text.substr(at, end - at).c_str()));
        at = end;
    }
    return TGI_OK;
}

// A null or empty version or vendor matches any value; the name must be equal.
TGI_Tool *TGI_Toolbox::findTool(const char *name, const char *version, const char *vendor)
{
    std::string want = name ? name : "";
    for (auto &t : tools_) {
        if (t->error || t->name != want)
            continue;
        if (version && *version && t->version != version)
            continue;
        if (vendor && *vendor && t->vendor != vendor)
            continue;
        return t.get();
    }
    return nullptr;
}

TGI_Group *TGI_Toolbox::findGroup(const char *name)
{
    if (!name || !*name)
        return nullptr;
    for (auto &g : groups_)
        if (g->name == name)
            return g.get();
    return nullptr;
}

int TGI_Toolbox::removeTool(const char *name, const char *version, const char *vendor)
{
    TGI_Tool *tool = findTool(name, version, vendor);
    if (!tool)
        return TGI_NO_SUCH_TOOL;
    auto it = std::find_if(tools_.begin(), tools_.end(), [&](const auto &t) { return t.get() == tool; });
    if (it == tools_.end())
        return TGI_TOOL_NOT_LISTED;
    // Destroys the tool, so pointers to it end here; the tool before it still points to it until
    // relink runs.
    tools_.erase(it);
    relink();
    return TGI_OK;
}

// Runs from the back so that the follower of each tool is already known: for A, B, C it sets C to
// null, B to C and A to B.
void TGI_Toolbox::relink()
{
    TGI_Tool *after = nullptr;
    for (auto it = tools_.rbegin(); it != tools_.rend(); ++it) {
        (*it)->next = after;
        after = it->get();
    }
}
