/*
 * Reads the tool properties from an X resource file into plain fields and writes them back.
 * load_from records the current directory, opens the database, copies the properties out of it,
 * and last reads the resolve settings, which live in a separate file. Storing puts the fields into
 * that same database and writes it out whole. The word_keys table drives both directions for the
 * two-word properties, which keeps reading and writing in step.
 */
#include "ks_props.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wsk_err.h"
#include "wsk_file.h"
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
    // Xrm counts the closing null in the size of a string value: "True" has size 5, and 4
    // characters are taken. A size of 0 gives an empty string instead of wrapping below zero.
    value.assign(found.addr, found.size ? found.size - 1 : 0);
    return true;
}

// A property written as one of two words; any other value leaves the field as it is.
struct Wsk_gui_props::Word_key {
    const char *name, *cls, *yes, *no;
    bool Wsk_gui_props::*field;
};

const Wsk_gui_props::Word_key Wsk_gui_props::word_keys[] = {
    {"keystowtool.load_parents_and_children", "Keystowtool.Load_parents_and_children", "True", "False",
     &Wsk_gui_props::load_parents_and_children_},
    {"keystowtool.orientation", "Keystowtool.Orientation", "Horizontal", "Vertical", &Wsk_gui_props::horizontal_},
    {"keystowtool.workspace_names", "Keystowtool.Workspace_names", "Short", "Full", &Wsk_gui_props::short_names_},
    {"keystowtool.auto_load_file_list", "Keystowtool.Auto_load_file_list", "True", "False",
     &Wsk_gui_props::auto_load_file_list_},
    {"keystowtool.auto_display_output", "Keystowtool.Auto_display_output", "True", "False",
     &Wsk_gui_props::auto_display_output_},
    {"keystowtool.auto_ferryin_update", "Keystowtool.Auto_ferryin_update", "True", "False",
     &Wsk_gui_props::auto_ferryin_update_},
};

void Wsk_gui_props::take_word(const Word_key &key)
{
    std::string value;
    if (!lookup(key.name, key.cls, value))
        return;
    if (value == key.yes)
        this->*key.field = true;
    else if (value == key.no)
        this->*key.field = false;
}

void Wsk_gui_props::read_database()
{
    if (database_)
        XrmDestroyDatabase(database_);
    // Cleared at once because an empty path skips the read below; a stale pointer would then be
    // destroyed a second time by the destructor.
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
    for (const Word_key &key : word_keys)
        take_word(key);

    resolve_ = std::make_unique<Wsk_resolve_rc>();
    // Set before the read, so that it stays on unless the read changes it.
    resolve_->autoadvance = 1;
    Wsk_errp err = resolve_->read();
    failure_.clear();
    // A missing properties file is enough to return 0, yet the fields are usable: the two commands
    // have their defaults and the word fields keep the values they had.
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

bool Wsk_gui_props::write_database() const
{
    std::string tmp = file_path_ + ".XXXXXX";
    // mkstemp replaces the six X's and creates the file beside the target, so the rename below
    // stays within one file system.
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // The new file gets the old one's mode, else what the user's mask leaves of 0666.
    struct stat old;
    mode_t mode;
    if (stat(file_path_.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const bool made = fchmod(fd, mode) == 0;
    close(fd);
    XrmPutFileDatabase(database_, tmp.c_str());
    struct stat written;
    // XrmPutFileDatabase returns no result, so an absent or empty file is taken for a failed
    // write. The temporary file is then removed and the old properties file is left in place.
    if (!made || stat(tmp.c_str(), &written) != 0 || written.st_size == 0 ||
        wsk_rename_over(tmp.c_str(), file_path_.c_str(), "%s -> %s")) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

Wsk_gui_props::Store Wsk_gui_props::store_tool_props()
{
    // The write test is needed because a rename asks for permission on the directory, not on the
    // file, and would replace a read-only file.
    if (file_path_.empty() || (access(file_path_.c_str(), F_OK) == 0 && access(file_path_.c_str(), W_OK) != 0))
        return Store::failed;
    XrmInitialize();
    // With no database read earlier, the first put creates one.
    XrmPutStringResource(&database_, "keystowtool.normal_double_click", ws_cmd_.c_str());
    XrmPutStringResource(&database_, "keystowtool.conflict_double_click", conf_ws_cmd_.c_str());
    for (const Word_key &key : word_keys)
        XrmPutStringResource(&database_, key.name, this->*key.field ? key.yes : key.no);
    return write_database() ? Store::saved : Store::failed;
}
