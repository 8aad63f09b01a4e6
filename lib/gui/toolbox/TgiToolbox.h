// The tool box: the outside tools the GUI programs offer, read from the "*.Tgi" resource
// files of one directory, and the start of a tool's program in a session of its own. Every
// operation answers with a tool-box code; nothing is shown to the user.
#pragma once
#include <sys/types.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

enum Tgi_code : int {
    TGI_OK = 0,
    TGI_NOT_A_DIRECTORY = 1,
    TGI_FORK_FAILED = 2,
    TGI_NOT_FOUND = 3,
    TGI_NOT_EXECUTABLE = 4,
    TGI_BAD_FILE = 5,
    TGI_BAD_CONFIG_VERSION = 6,
    TGI_NO_TOOLS_NOR_GROUPS = 7,
    TGI_NO_MEMORY = 8,
    TGI_TOOL_IN_ERROR = 10,
    TGI_NO_OPEN_SUPPORT = 11,
    TGI_NO_NAME = 12,
    TGI_NO_LABEL = 13,
    TGI_NO_COMMAND = 14,
    TGI_BAD_FILE_ARG_FORMAT = 15,
    TGI_NO_TOOLBOX_FILE = 16,
    TGI_NO_DIRECTORY = 17,
    TGI_NO_SUCH_TOOL = 18,
    TGI_TOOL_NOT_LISTED = 19,
    TGI_TOO_MANY_WORDS = 20,
};

// Tool-box files read from one directory at most; words of a started command at most.
constexpr int tgi_max_files = 512;
constexpr int tgi_max_words = 511;

// One tool as read from its file, before validation.
struct tb_tool_struct {
    std::string name, group, configVersion;
    std::string label, version, vendor, iconFile, command, tvVersion, helpString;
    int newSupport = 0, openSupport = 0;
    std::string fileArgFormat, fileType, fileFilter, addObjectLabel, openObjectLabel, deleteObjectsLabel,
        removeFromMenuLabel, filesListLabel;
};

// The state of one load: the directory asked for and the tool-box files found in it.
struct toolbox_struct {
    std::string directory;
    bool have_directory = false;
    std::vector<std::string> files;
};

void Tgi_init_toolbox(toolbox_struct *load);
void Tgi_free_toolbox(toolbox_struct *load);
// Reads every file of LOAD in order: RECORDS in reading order (file after file, each in the
// order of its tools key) and the group names of all files, each after one blank. Files that
// are unreadable, of another configVersion or without tools and groups are skipped.
int Tgi_read_all_config_files(const toolbox_struct &load, std::vector<tb_tool_struct> &records,
                              std::string &groups_text);
// TEXT without leading and trailing white space (multibyte-aware).
std::string Tgi_NewStrNoWhite(const char *text);
// "true", "yes", "on" (any case) are 1; anything else 0.
int Tgi_string_to_bool(const char *text);
const char *Tgi_bool_to_string(int value);

// The catalogue "libTgitoolbox"; closed, every text is the built-in one.
void libTgitoolboxInit();
void libTgitoolboxFini();
const char *Tgi_cat_text(int set, int number);

class TGI_Tool {
public:
    TGI_Tool() = default;
    virtual ~TGI_Tool();

    // Takes RECORD's values; a record that fails validation leaves the tool in error.
    int putData(const tb_tool_struct &record);
    void putCommand(const char *command);
    // The command's words and ARGS (COUNT of them) started in a new session.
    virtual int launchNew(pid_t *pid, int count, char **args);
    // The same with the file argument (fileArgFormat of FILE) last.
    virtual int launchOpen(const char *file, pid_t *pid, int count, char **args);
    // PROGRAM (a path, or a name found along PATH) with ARGV in a new session; 4 when the
    // program cannot be run.
    virtual int launch(const char *program, char *const *argv, pid_t *pid);
    // The words of TEXT (runs of white space separate them) appended to WORDS; 20 when the
    // list would pass tgi_max_words.
    virtual int get_cmdArgs(const std::string &text, std::vector<std::string> &words);
    // COMMAND cut at its first white space: the program, and in *REST the text after it.
    virtual std::string get_baseName(const std::string &command, std::string *rest);
    void printMembers() const;

    bool error = false;
    std::string name, group, label, version, vendor, iconFile, command, tvVersion, helpString;
    bool newSupport = false, openSupport = false;
    std::string fileArgFormat, fileType, fileFilter, addObjectLabel, openObjectLabel, deleteObjectsLabel,
        removeFromMenuLabel, filesListLabel;
    TGI_Tool *next = nullptr;  // the next tool of the tool box's list (not owned)

private:
    int start(const std::vector<std::string> &extra, pid_t *pid);
};

class TGI_Group {
public:
    explicit TGI_Group(const char *group_name) : name(group_name ? group_name : "") {}
    virtual ~TGI_Group() = default;
    std::string name;
};

class TGI_Toolbox {
public:
    TGI_Toolbox() = default;
    virtual ~TGI_Toolbox() = default;
    TGI_Toolbox(const TGI_Toolbox &) = delete;
    TGI_Toolbox &operator=(const TGI_Toolbox &) = delete;

    // Adds the tools and groups of DIRECTORY's tool-box files in front of those held.
    int loadToolBox(const char *directory);
    TGI_Tool *findTool(const char *name, const char *version, const char *vendor);
    TGI_Group *findGroup(const char *name);
    int removeTool(const char *name, const char *version, const char *vendor);
    // The first step of a load: the tool-box files of the directory LOAD asks for.
    int setDefaultsFiles(toolbox_struct *load, std::string *directory_out);
    // The directory to read for the one asked for (null: none).
    virtual const char *resolveDirectory(const char *directory) { return directory; }

    const std::string &directory() const { return directory_; }
    const std::list<std::unique_ptr<TGI_Tool>> &tools() const { return tools_; }
    const std::list<std::unique_ptr<TGI_Group>> &groups() const { return groups_; }

private:
    void relink();
    std::string directory_;
    std::list<std::unique_ptr<TGI_Tool>> tools_;
    std::list<std::unique_ptr<TGI_Group>> groups_;
};
