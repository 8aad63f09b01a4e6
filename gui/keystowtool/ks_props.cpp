#include "ks_props.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <pwd.h>
#include <unistd.h>

#include "wsk_err.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

const char *const rc_name = ".keystowtoolrc";
const char *const resolve_rc_name = ".keystow_resrc";

std::string current_directory()
{
    char buf[WSK_PATH_MAX];
    if (!getcwd(buf, sizeof buf)) {
        if (errno == ENOMEM)
            wsk_new_handler();
        return "";
    }
    if (!*buf)
        return "";
    char net[WSK_PATH_MAX];
    if (wsk_path_thru_automounter(buf, net))
        return net;
    return buf;
}

}  // namespace

std::string ks_real_home()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

Wsk_gui_props::~Wsk_gui_props()
{
    if (database_)
        XrmDestroyDatabase(database_);
}

int Wsk_gui_props::load()
{
    std::string home = ks_real_home();
    return load_from(home.empty() ? "" : home + "/" + rc_name);
}

bool Wsk_gui_props::lookup(const char *name, const char *cls, std::string &value) const
{
    char *type = nullptr;
    XrmValue found;
    if (!database_ || !XrmGetResource(database_, name, cls, &type, &found) || !found.addr)
        return false;
    value.assign(found.addr, found.size ? found.size - 1 : 0);
    return true;
}

void Wsk_gui_props::take_word(const char *name, const char *cls, const char *yes, const char *no,
                              bool &field) const
{
    std::string value;
    if (!lookup(name, cls, value))
        return;
    if (value == yes)
        field = true;
    else if (value == no)
        field = false;
}

void Wsk_gui_props::read_database()
{
    if (database_)
        XrmDestroyDatabase(database_);
    database_ = nullptr;
    if (!file_path_.empty())
        database_ = XrmGetFileDatabase(file_path_.c_str());
}

int Wsk_gui_props::load_from(const std::string &file)
{
    XrmInitialize();
    curr_dir_ = current_directory();
    file_path_ = file;
    read_database();
    if (!lookup("keystowtool.normal_double_click", "Keystowtool.Normal_double_click", ws_cmd_))
        ws_cmd_ = "cwversion";
    if (!lookup("keystowtool.conflict_double_click", "Keystowtool.Conflict_double_click", conf_ws_cmd_))
        conf_ws_cmd_ = gettext("<resolve pane>");
    take_word("keystowtool.load_parents_and_children", "Keystowtool.Load_parents_and_children", "True", "False",
              load_parents_and_children_);
    take_word("keystowtool.orientation", "Keystowtool.Orientation", "Horizontal", "Vertical", horizontal_);
    take_word("keystowtool.workspace_names", "Keystowtool.Workspace_names", "Short", "Full", short_names_);
    take_word("keystowtool.auto_load_file_list", "Keystowtool.Auto_load_file_list", "True", "False",
              auto_load_file_list_);
    take_word("keystowtool.auto_display_output", "Keystowtool.Auto_display_output", "True", "False",
              auto_display_output_);
    take_word("keystowtool.auto_ferryin_update", "Keystowtool.Auto_ferryin_update", "True", "False",
              auto_ferryin_update_);

    resolve_ = std::make_unique<Wsk_resolve_rc>();
    resolve_->autoadvance = 1;
    Wsk_errp err = resolve_->read();
    failure_.clear();
    if (!err && database_)
        return 1;
    char text[2 * WSK_PATH_MAX];
    if (err && database_)
        std::snprintf(text, sizeof text,
                      gettext("Attempt to read resolve properties file (%s) resulted in the following error: \n\n\t%s"),
                      resolve_rc_name, err->message());
    else if (err)
        std::snprintf(text, sizeof text,
                      gettext("Could not open tool properties file (%s) and attempt to read resolve properties file "
                              "(%s) resulted in the following error: %s"),
                      rc_name, resolve_rc_name, err->message());
    else
        std::snprintf(text, sizeof text, gettext("Could not open tool properties file (%s)"), rc_name);
    failure_ = text;
    return 0;
}
