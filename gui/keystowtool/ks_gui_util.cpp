#include "ks_gui_util.h"

#include <libintl.h>
#include <sys/stat.h>

#include "ks_canvas.h"
#include "wsk_path.h"

int Wsk_gui_util::get_single_sel_ws_name(const Wsk_canvas &canvas, std::string &name)
{
    Wsk_list_ptr<Wsk_wslist> selected = canvas.get_selected_workspaces();
    if (selected->empty()) {
        name.clear();
        return 0;
    }
    name = Wsk_wslist::item(selected->first())->wsname();
    return selected->count() == 1 ? 1 : 0;
}

const char *Wsk_gui_util::basename(const char *path) { return compute_basename(path); }

const char *Wsk_gui_util::basewsname(const Wsk_workspace *ws) { return basename(ws->wsname()); }

std::string Wsk_gui_util::containing_directory(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Wsk_gui_util::fully_qualified(const std::string &text)
{
    if (text.empty())
        return text;
    char absolute[WSK_PATH_MAX] = "";
    if (!wsk_fully_qualify(text.c_str(), absolute) || !*absolute)
        return text;
    const std::string path = absolute;
    const auto slash = path.rfind('/');
    const bool has_dir = slash != std::string::npos && slash > 0;
    const std::string dir = has_dir ? path.substr(0, slash) : path;
    char through[WSK_PATH_MAX] = "";
    if (!wsk_path_thru_automounter(dir.c_str(), through) || !*through)
        return path;
    return has_dir ? std::string(through) + "/" + path.substr(slash + 1) : through;
}

bool Wsk_gui_util::valid_containing_directory(const std::string &path)
{
    if (path.empty() || path.size() > static_cast<std::size_t>(WSK_PATH_MAX))
        return false;
    std::string dir = containing_directory(path);
    return is_directory(dir);
}

bool Wsk_gui_util::is_directory(std::string &path)
{
    if (path.empty())
        return false;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ks_drag_rename_refusal(int name_style, const std::string &new_text)
{
    if (name_style == WSK_CANVAS_SHORT_NAMES && new_text.find('/') != std::string::npos)
        return gettext("Workspace renames across directories are not permitted when short names are displayed");
    return "";
}

std::string ks_drag_rename_full_name(int name_style, const std::string &old_name, const std::string &new_text)
{
    if (name_style != WSK_CANVAS_SHORT_NAMES)
        return new_text;
    return Wsk_gui_util::containing_directory(old_name) + "/" + new_text;
}

bool is_workspace(const std::string &name)
{
    struct stat st;
    return ::stat((name + "/Keystow_wsdata").c_str(), &st) == 0;
}
