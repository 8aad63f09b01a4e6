// Reading tool-box files: X resource databases whose keys name the tools and groups.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <strings.h>

#include "TgiToolbox.h"
#include "tgi_msgs.h"

namespace {

// One per-tool key: its format and class, the record member it fills, its default.
struct Tool_resource {
    // The "%s" gives way to the tool's name, while the class has the fixed word "Tool" there: tool
    // "ed" is looked up as tgToolBox.ed.label with class ToolBox.Tool.Label. Name and class need
    // the same number of parts for the Xrm lookup.
    const char *key;
    const char *cls;
    std::string tb_tool_struct::*text;  // or null for a boolean
    // Must be set wherever text is null: read_one_file tests text alone and otherwise stores
    // through this member.
    int tb_tool_struct::*flag;
    // May be null only in a row with a dflt_msg, since the default is made into a std::string.
    const char *dflt;
    int dflt_msg;  // catalogue text of set 1 in place of DFLT, or 0
};

// A new per-tool key needs a member in tb_tool_struct, a row here and a higher count in the
// assertion below. The empty defaults of label and command are no usable values: TGI_Tool::putData
// turns them into TGI_NO_LABEL and TGI_NO_COMMAND.
const Tool_resource tb_tool_resources[] = {
    {"tgToolBox.%s.group", "ToolBox.Tool.Group", &tb_tool_struct::group, nullptr, "", 0},
    {"tgToolBox.%s.label", "ToolBox.Tool.Label", &tb_tool_struct::label, nullptr, "", 0},
    {"tgToolBox.%s.version", "ToolBox.Tool.Version", &tb_tool_struct::version, nullptr, "1.0", 0},
    {"tgToolBox.%s.vendor", "ToolBox.Tool.Vendor", &tb_tool_struct::vendor, nullptr, "No Vendor", 0},
    {"tgToolBox.%s.iconFile", "ToolBox.Tool.IconFile", &tb_tool_struct::iconFile, nullptr, "", 0},
    {"tgToolBox.%s.command", "ToolBox.Tool.Command", &tb_tool_struct::command, nullptr, "", 0},
    {"tgToolBox.%s.TvVersion", "ToolBox.Tool.TVVersion", &tb_tool_struct::tvVersion, nullptr, "4.0", 0},
    {"tgToolBox.%s.helpString", "ToolBox.Tool.HelpString", &tb_tool_struct::helpString, nullptr, nullptr, MSG_NO_HELP},
    {"tgToolBox.%s.newSupport", "ToolBox.Tool.NewSupport", nullptr, &tb_tool_struct::newSupport, "False", 0},
    {"tgToolBox.%s.openSupport", "ToolBox.Tool.OpenSupport", nullptr, &tb_tool_struct::openSupport, "False", 0},
    {"tgToolBox.%s.fileArgFormat", "ToolBox.Tool.FileArgFormat", &tb_tool_struct::fileArgFormat, nullptr, "%s", 0},
    {"tgToolBox.%s.fileType", "ToolBox.Tool.FileType", &tb_tool_struct::fileType, nullptr, "File", 0},
    {"tgToolBox.%s.fileFilter", "ToolBox.Tool.FileFilter", &tb_tool_struct::fileFilter, nullptr, "*", 0},
    {"tgToolBox.%s.addObjectLabel", "ToolBox.Tool.AddObjectLabel", &tb_tool_struct::addObjectLabel, nullptr, nullptr,
     MSG_ADD_FILE},
    {"tgToolBox.%s.openObjectLabel", "ToolBox.Tool.OpenObjectLabel", &tb_tool_struct::openObjectLabel, nullptr,
     nullptr, MSG_OPEN_FILE},
    {"tgToolBox.%s.deleteObjectsLabel", "ToolBox.Tool.DeleteObjectsLabel", &tb_tool_struct::deleteObjectsLabel,
     nullptr, nullptr, MSG_DELETE_FILES},
    {"tgToolBox.%s.removeFromMenuLabel", "ToolBox.Tool.RemoveFromMenuLabel", &tb_tool_struct::removeFromMenuLabel,
     nullptr, nullptr, MSG_REMOVE_FROM_MENU},
    {"tgToolBox.%s.filesListLabel", "ToolBox.Tool.FilesListLabel", &tb_tool_struct::filesListLabel, nullptr,
     nullptr, MSG_FILES_LIST},
};
constexpr std::size_t n_tb_tool_resources = std::size(tb_tool_resources);
static_assert(n_tb_tool_resources == 18, "every per-tool key");

// NAME/CLS looked up in DB, trimmed; DFLT when absent.
std::string Tgi_get_resource(XrmDatabase db, const std::string &name, const std::string &cls, const char *dflt)
{
    char *type = nullptr;
    XrmValue value {};
    // The default stands in for an absent key only. A key that is present but blank gives an empty
    // string, so a blank version does not become "1.0".
    if (!XrmGetResource(db, name.c_str(), cls.c_str(), &type, &value) || !value.addr)
        return dflt;
    // The value found belongs to the database, so the trimmed copy must be taken before
    // read_one_file's holder destroys it.
    return Tgi_NewStrNoWhite(value.addr);
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        std::size_t end = text.find_first_of(" \t", at);
        // For the last word end is npos; the length is then cut to what is left of the text, and
        // the next search starts at npos and ends the loop.
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

std::string key_for(const char *format, const std::string &tool)
{
    std::string key = format;
    return key.replace(key.find("%s"), 2, tool);
}

// One file's tools into RECORDS and its groups onto GROUPS_TEXT; a tool-box code.
int read_one_file(const std::string &path, std::vector<tb_tool_struct> &records, std::string &groups_text)
{
    XrmDatabase db = XrmGetFileDatabase(path.c_str());
    if (!db)
        return TGI_BAD_FILE;
    // Destroys the database on each way out below, the early returns included.
    std::unique_ptr<std::remove_pointer_t<XrmDatabase>, void (*)(XrmDatabase)> hold(db, XrmDestroyDatabase);
    // This check and the next come before the first write to the outputs, so a rejected file
    // leaves no records or group names behind.
    if (Tgi_get_resource(db, "tgToolBox.configVersion", "ToolBox.ConfigVersion", "") != "2.0")
        return TGI_BAD_CONFIG_VERSION;
    std::string tools = Tgi_get_resource(db, "tgToolBox.tools", "ToolBox.Tools", "");
    std::string groups = Tgi_get_resource(db, "tgToolBox.groups", "ToolBox.Groups", "");
    if (tools.empty() && groups.empty())
        return TGI_NO_TOOLS_NOR_GROUPS;
    // The leading blank keeps the last group of one file apart from the first of the next: "A B"
    // and then "C" give " A B C".
    if (!groups.empty())
        groups_text += " " + groups;
    for (const std::string &tool : words(tools)) {
        tb_tool_struct r;
        for (const Tool_resource &res : tb_tool_resources) {
            // Catalogue defaults are fetched while the file is read and copied into the record, so
            // opening the catalogue later does not change tools already loaded.
            const char *dflt = res.dflt_msg ? Tgi_cat_text(tgi_set_labels, res.dflt_msg) : res.dflt;
            std::string v = Tgi_get_resource(db, key_for(res.key, tool), res.cls, dflt);
            if (res.text)
                r.*res.text = v;
            else
                r.*res.flag = Tgi_string_to_bool(v.c_str());
        }
        r.configVersion = "2.0";
        // The name comes from the tools list, not from a key of its own; a name listed twice gives
        // two records.
        r.name = tool;
        records.push_back(std::move(r));
    }
    return TGI_OK;
}

}  // namespace

// Steps through the text one multibyte character at a time, noting where the first non-blank
// begins and where the latest one ends. For "  a b " first is 2 and end is 5, which gives "a b":
// inner blanks stay. Null and all-blank text both give an empty string.
std::string Tgi_NewStrNoWhite(const char *text)
{
    std::string s = text ? text : "";
    std::mbstate_t state {};
    std::size_t first = std::string::npos, end = 0, at = 0;
    while (at < s.size()) {
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, s.data() + at, s.size() - at, &state);
        if (n == std::size_t(-1) || n == std::size_t(-2)) {
            // After a bad or cut-off sequence the conversion state can't be used further, so it is
            // reset. The byte is then taken alone as a non-blank, which keeps it in the result and
            // lets the scan move on.
            state = {};
            n = 1;
            wc = L'x';
        } else if (n == 0) {
            n = 1;
        }
        if (!std::iswspace(wint_t(wc))) {
            if (first == std::string::npos)
                first = at;
            // Moves with each non-blank character and counts its full byte length, so a multibyte
            // character at the end is not cut.
            end = at + n;
        }
        at += n;
    }
    return first == std::string::npos ? std::string() : s.substr(first, end - first);
}

int Tgi_string_to_bool(const char *text)
{
    for (const char *word : {"true", "yes", "on"})
        if (text && strcasecmp(text, word) == 0)
            return 1;
    return 0;
}

const char *Tgi_bool_to_string(int value)
{
    return value ? "True" : "False";
}

void Tgi_init_toolbox(toolbox_struct *load)
{
    *load = toolbox_struct();
}

void Tgi_free_toolbox(toolbox_struct *load)
{
    *load = toolbox_struct();
}

// The outputs are emptied first, so they hold this load alone. The code of a single file is
// dropped on purpose of the loop going on: one unreadable file does not keep the others from being
// read, and the answer is TGI_OK even when no record was found.
int Tgi_read_all_config_files(const toolbox_struct &load, std::vector<tb_tool_struct> &records,
                              std::string &groups_text)
{
    XrmInitialize();
    records.clear();
    groups_text.clear();
    for (const std::string &path : load.files)
        read_one_file(path, records, groups_text);
    return TGI_OK;
}
