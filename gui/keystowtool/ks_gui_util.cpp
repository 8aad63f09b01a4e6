#include "ks_gui_util.h"

#include <sys/stat.h>

#include "ks_canvas.h"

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

bool Wsk_gui_util::is_directory(std::string &path)
{
    if (path.empty())
        return false;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_workspace(const std::string &name)
{
    struct stat st;
    return ::stat((name + "/Keystow_wsdata").c_str(), &st) == 0;
}
