// The tool properties of the configuring GUI: ~/.keystowtoolrc (X resource syntax) and the
// resolve settings of ~/.keystow_resrc, read once at start-up.
#pragma once
#include <X11/Xresource.h>
#include <memory>
#include <string>

#include "wsk_resolve_rc.h"

class Wsk_gui_props {
public:
    Wsk_gui_props() = default;
    ~Wsk_gui_props();
    Wsk_gui_props(const Wsk_gui_props &) = delete;
    Wsk_gui_props &operator=(const Wsk_gui_props &) = delete;

    // The same as load.
    int init() { return load(); }
    // The current directory, the properties file of the user's home and the resolve
    // settings; 1 when both files were read without complaint, else 0 and failure_text().
    int load();
    // The same with the properties file FILE.
    int load_from(const std::string &file);

    const std::string &curr_dir() const { return curr_dir_; }
    const std::string &ws_cmd() const { return ws_cmd_; }
    const std::string &conf_ws_cmd() const { return conf_ws_cmd_; }
    bool load_parents_and_children() const { return load_parents_and_children_; }
    bool horizontal() const { return horizontal_; }
    bool short_names() const { return short_names_; }
    bool auto_load_file_list() const { return auto_load_file_list_; }
    bool auto_display_output() const { return auto_display_output_; }
    bool auto_ferryin_update() const { return auto_ferryin_update_; }
    const std::string &file_path() const { return file_path_; }

    void set_curr_dir(const std::string &dir) { curr_dir_ = dir; }
    void set_ws_cmd(const std::string &cmd) { ws_cmd_ = cmd; }
    void set_conf_ws_cmd(const std::string &cmd) { conf_ws_cmd_ = cmd; }
    void set_load_parents_and_children(bool on) { load_parents_and_children_ = on; }
    void set_horizontal(bool on) { horizontal_ = on; }
    void set_short_names(bool on) { short_names_ = on; }
    void set_auto_load_file_list(bool on) { auto_load_file_list_ = on; }
    void set_auto_display_output(bool on) { auto_display_output_ = on; }
    void set_auto_ferryin_update(bool on) { auto_ferryin_update_ = on; }

    enum class Store { saved, failed };
    // Puts the eight properties into the database read by load (other resources stay) and
    // writes it to the properties file through a new file renamed over it; nothing is written
    // without a file path or when the file exists but may not be written.
    Store store_tool_props();
    // The resolve settings read by load; the caller may take them over.
    std::unique_ptr<Wsk_resolve_rc> &resolve_settings() { return resolve_; }
    const std::string &failure_text() const { return failure_; }

private:
    void read_database();
    bool lookup(const char *name, const char *cls, std::string &value) const;
    struct Word_key;
    static const Word_key word_keys[];
    void take_word(const Word_key &key);
    bool write_database() const;

    std::string curr_dir_;
    std::string ws_cmd_;
    std::string conf_ws_cmd_;
    bool load_parents_and_children_ = false;
    bool horizontal_ = false;
    bool short_names_ = false;
    bool auto_load_file_list_ = true;
    bool auto_display_output_ = true;
    bool auto_ferryin_update_ = false;
    XrmDatabase database_ = nullptr;
    std::string file_path_;
    std::unique_ptr<Wsk_resolve_rc> resolve_;
    std::string failure_;
};

// The user's home directory: HOME, else the real user's password entry (as for the resolve
// settings file); empty when there is neither.
std::string ks_real_home();
