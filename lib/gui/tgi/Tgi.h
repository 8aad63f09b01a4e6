// Tool integration on the session bus. A GUI program started by the desktop's integrating
// tool server (whose procid is in TGI_SERVER_PROCID) announces itself with Started, obeys the
// server's Quit, iconify and map notices, exchanges tool-data references with its group and
// says Stopped at the end. Started alone (no TGI_SERVER_PROCID, or the option ALONE) it sends
// nothing. Modules: TgiTV (connection, notices, patterns), TgiMotif (the Xt entry point and the
// shells), TgiMsg (packing, operation handlers).
#pragma once
#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "tv.h"

enum Tgi_notice_type : int {
    TGI_DEICONIFY = 2,
    TGI_ICONIFY = 3,
    TGI_WITHDRAW = 4,
    TGI_MAP = 5,
    TGI_QUIT = 6,
    TGI_ADD_REFS = 7,
    TGI_DELETE_REFS = 8,
    TGI_DELETE_ALL_REFS = 9,
};

enum Tgi_error : int {
    TGI_E_JOIN = 1,
    TGI_E_WINDOW_PATTERNS = 2,
    TGI_E_SHELL_MEMORY = 3,
    TGI_E_SEND_ADD = 4,
    TGI_E_SEND_DELETE = 5,
    TGI_E_SEND_DELETE_ALL = 6,
    TGI_E_NO_VENDOR = 7,
    TGI_E_NO_TOOL = 8,
    TGI_E_NO_VERSION = 9,
    TGI_E_NO_BUS_VERSION = 10,
    TGI_E_BUS_VERSION = 11,
    TGI_E_NO_APP = 13,
    TGI_E_NO_SHELL = 14,
    TGI_E_NO_CALLBACK = 15,
    TGI_E_SESSION = 16,
    TGI_E_STARTED = 18,
    TGI_E_NOT_CONNECTED = 19,
};

// Shared by every observed notice and handed to the message callback.
struct Tgi_notice_record {
    int type = 0;
    std::string sender;
    int silent = 0, force = 0;                // Quit
    std::string toolName;                     // references
    std::vector<std::string> fileNames;
    int fileCount = 0;
};
using Tgi_msg_callback = void (*)(Tgi_notice_record *record);
using Tgi_quit_proc = void (*)();

// The process's integration record.
struct Tgi_integration {
    std::string groupID, vendor, toolName, toolVersion, busVersion, options;
    bool useExistingFd = false;
    bool alone = true;
    bool noQuit = false;
    Tgi_msg_callback messageCallback = nullptr;
    Tgi_notice_record noticeRecord;
    bool connected = false;
    Tgi_quit_proc quitProc = nullptr;
};
const Tgi_integration &Tgi_record();

// 0, or an error code (the program then runs alone). BUS_VERSION must be "4.0". OPTIONS:
// items separated by ";" (NOQUIT, USE_EXISTING_TV_FD; a name ends at "="); ALONE anywhere
// keeps the program alone.
int Tgi_motif_init(const char *vendor, const char *tool_name, const char *tool_version, const char *bus_version,
                   const char *options, XtAppContext app, Widget shell);
// Says Stopped and leaves the bus. Returns 0.
int Tgi_quit();
// The program's own exit path, run from the event loop on the server's Quit (default:
// Tgi_quit, then exit with status 0).
void Tgi_set_quit_proc(Tgi_quit_proc proc);

int Tgi_send_add_tool_refs(const char *tool_name, char **names, int count);
int Tgi_send_delete_tool_refs(const char *tool_name, char **names, int count);
int Tgi_send_delete_all_tool_refs(const char *tool_name);
int Tgi_register_msg_callback(Tgi_msg_callback callback);
int Tgi_register_motif_shell(Widget shell);
int Tgi_unregister_motif_shell(Widget shell);
bool Tgi_launched();
bool Tgi_is_alone();
// 1 when RECORD's sender is this process, 0 when not, -1 without a record or bus.
int Tgi_is_it_my_message(const Tgi_notice_record *record);

// Names packed end to end, each with its NUL; no names: one NUL byte.
std::string Tgi_pack_filenames(char **names, int count);
std::vector<std::string> Tgi_unpack_filenames(const unsigned char *bytes, int len, int count);

// For programs that read the bus themselves: handlers by operation, newest first.
using Tgi_op_handler = int (*)(Tv_message *m, int type);
void Tgi_op_handler_register(int type, const char *op, Tgi_op_handler handler);
void Tgi_op_handlers_clear();
int Tgi_op_dispatch(Tv_message *m);
// poll until FD is readable or TIMEOUT_MS has passed: poll's result.
int wait_for_fd(int fd, int timeout_ms);

// What a window notice does to one shell entry.
struct Tgi_shell_state {
    bool hidden = false;  // withdrawn by the server
    bool closed = false;  // iconified by the server
};
enum class Tgi_window_action { none, iconify, withdraw, deiconify, map, map_iconified };
// The action for notice TYPE on an entry whose shell is now ICONIC; STATE follows.
Tgi_window_action Tgi_shell_step(Tgi_shell_state &state, int type, bool iconic);

// Internal: the bus part of the start and the window patterns (TgiTV).
int Tgi_start_tv_init();
int complete_simple_tv_init(Tgi_quit_proc proc);
int Tgi_register_window_patterns(Tv_message_callback callback);
Tgi_integration &Tgi_record_mutable();
// Internal: the sender of a server notice is the server; other notices are destroyed unread.
bool Tgi_from_server(Tv_message *m);
// Internal: schedules the quit procedure in the event loop (TgiMotif).
void Tgi_schedule_quit();
