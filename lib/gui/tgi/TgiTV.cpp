// The bus side of tool integration: the connection, the observed notices and the sent ones.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Tgi.h"

namespace {

const char op_started[] = "KTRX_Forgebay_Started";
const char op_stopped[] = "KTRX_Forgebay_Stopped";
const char op_add_refs[] = "KTRX_Forgebay_AddToolDataRefs";
const char op_delete_refs[] = "KTRX_Forgebay_DeleteToolDataRefs";
const char op_delete_all_refs[] = "KTRX_Forgebay_DeleteAllToolDataRefs";
const char op_quit[] = "KTRX_Forgebay_Quit";
const char op_set_iconified[] = "KTRX_Forgebay_Set_Iconified";
const char op_set_mapped[] = "KTRX_Forgebay_Set_Mapped";

// The single record behind Tgi_record and Tgi_record_mutable. Patterns hold a pointer to its
// noticeRecord, which stays valid when a new start assigns over the record.
Tgi_integration rec;
// The registered patterns, owned here until drop_patterns destroys them.
std::vector<Tv_pattern *> patterns;

// Stopped has to be sent before the process ends, hence Tgi_quit first.
void default_quit()
{
    Tgi_quit();
    std::exit(0);
}

// Creates a session notice without arguments. The caller adds them in order and hands the message
// to send_and_destroy, which frees it whether or not the send worked.
Tv_message *notice(const char *op)
{
    Tv_message *m = tv_pnotice_create(TV_SESSION, op);
    Tv_string session(tv_default_session());
    if (session)
        tv_message_session_set(m, session.get());
    return m;
}

Tv_status send_and_destroy(Tv_message *m)
{
    Tv_status st = tv_message_send(m);
    tv_message_destroy(m);
    return st;
}

// The argument patterns: I an integer of any value, S a string of any value, G the group id,
// T this program's tool name.
Tv_status register_pattern(const char *op, const char *args, int type, Tv_message_callback cb)
{
    Tv_pattern *p = tv_pattern_create();
    Tv_string session(tv_default_session());
    tv_pattern_category_set(p, TV_OBSERVE);
    tv_pattern_scope_add(p, TV_SESSION);
    tv_pattern_state_add(p, TV_SENT);
    tv_pattern_class_add(p, TV_NOTICE);
    if (session)
        tv_pattern_session_add(p, session.get());
    tv_pattern_op_add(p, op);
    // The letters follow the argument order of the message: "GTBI" means group id, tool name,
    // bytes, integer. G and T restrict the match to the values in the record, so groupID and
    // toolName must be set before registering.
    for (const char *a = args; *a; ++a) {
        switch (*a) {
        case 'I': tv_pattern_arg_add(p, TV_IN, "integer", nullptr); break;
        case 'B': tv_pattern_arg_add(p, TV_IN, "bytes", nullptr); break;
        case 'S': tv_pattern_arg_add(p, TV_IN, "string", nullptr); break;
        case 'G': tv_pattern_arg_add(p, TV_IN, "string", rec.groupID.c_str()); break;
        case 'T': tv_pattern_arg_add(p, TV_IN, "string", rec.toolName.c_str()); break;
        }
    }
    // Slot 0 carries the notice type as a pointer-sized integer, and slot 1 the shared record; the
    // callbacks read them back by the same numbers.
    tv_pattern_user_set(p, 0, reinterpret_cast<void *>(std::intptr_t(type)));
    tv_pattern_user_set(p, 1, &rec.noticeRecord);
    tv_pattern_callback_add(p, cb);
    Tv_status st = tv_pattern_register(p);
    if (st != TV_OK) {
        // A pattern that failed to register does not enter the list, so it is destroyed here.
        tv_pattern_destroy(p);
        return st;
    }
    patterns.push_back(p);
    return TV_OK;
}

std::string string_arg(Tv_message *m, int n)
{
    // The text is copied into the returned string before v gives up its value; a missing value
    // becomes an empty string.
    Tv_string v(tv_message_arg_val(m, n));
    return v ? v.get() : "";
}

int int_arg(Tv_message *m, int n)
{
    int v = 0;
    tv_message_arg_ival(m, n, &v);
    return v;
}

// Handles the quit and reference notices: refills the shared record from the arguments, shows it
// to the program's callback, and then schedules the quit if one was asked for.
Tv_callback_action Tgi_notice_callback(Tv_message *m, Tv_pattern *p)
{
    int type = int(reinterpret_cast<std::intptr_t>(tv_pattern_user(p, 0)));
    auto *record = static_cast<Tgi_notice_record *>(tv_pattern_user(p, 1));
    // Only a quit must come from the server itself. Reference notices may come from other senders,
    // as their patterns already demand the group id.
    if (type == TGI_QUIT && !Tgi_from_server(m))
        return TV_CALLBACK_PROCESSED;
    *record = Tgi_notice_record();
    record->type = type;
    Tv_string sender(tv_message_sender(m));
    record->sender = sender ? sender.get() : "";
    switch (type) {
    case TGI_QUIT:
        record->silent = int_arg(m, 0);
        record->force = int_arg(m, 1);
        break;
    case TGI_ADD_REFS:
    case TGI_DELETE_REFS: {
        // Argument 0 is the group id, which the pattern has already matched, so reading starts at
        // 1.
        record->toolName = string_arg(m, 1);
        unsigned char *bytes = nullptr;
        int len = 0;
        if (tv_message_arg_bval(m, 2, &bytes, &len) == TV_OK) {
            // This is the sender's count; fileNames holds fewer entries if the bytes run out
            // first. When the bytes cannot be read, the count stays 0.
            record->fileCount = int_arg(m, 3);
            record->fileNames = Tgi_unpack_filenames(bytes, len, record->fileCount);
            // The names were copied while unpacking, so the buffer can go.
            tv_free(bytes);
        }
        break;
    }
    case TGI_DELETE_ALL_REFS:
        record->toolName = string_arg(m, 1);
        break;
    default:
        std::fprintf(stderr, "ERROR: %s %d: Received unexpected message: %d\n", "TgiTV", __LINE__, type);
        // Returns before the program's callback, which therefore does not see an unknown type.
        return TV_CALLBACK_PROCESSED;
    }
    if (rec.messageCallback)
        rec.messageCallback(record);
    // The names last only for the duration of the callback, so a program that needs them later
    // must copy them.
    record->fileNames.clear();
    // With NOQUIT the program's callback still sees the notice, but leaving is then up to the
    // program.
    if (type == TGI_QUIT && !rec.noQuit)
        Tgi_schedule_quit();
    return TV_CALLBACK_PROCESSED;
}

void drop_patterns()
{
    for (Tv_pattern *p : patterns)
        tv_pattern_destroy(p);
    patterns.clear();
}

// Sends the group id and tool name, plus the packed names and their count when packed is given,
// matching the "GTBI" and "GT" patterns. A program that is alone gets code back, the same as for a
// failed send.
int send_refs(const char *op, const char *tool_name, const std::string *packed, int count, int code)
{
    if (!rec.connected || rec.alone)
        return code;
    Tv_message *m = notice(op);
    tv_message_arg_add(m, TV_IN, "string", rec.groupID.c_str());
    tv_message_arg_add(m, TV_IN, "string", tool_name ? tool_name : "");
    if (packed) {
        // The length is passed explicitly because the data contains NUL bytes between the names.
        tv_message_barg_add(m, TV_IN, "bytes", reinterpret_cast<const unsigned char *>(packed->data()),
                            int(packed->size()));
        tv_message_iarg_add(m, TV_IN, "integer", count);
    }
    return send_and_destroy(m) == TV_OK ? 0 : code;
}

// Started carries vendor, tool, version, group id and pid; Stopped puts the group id in front of
// the vendor instead.
void add_identity(Tv_message *m, bool group_first)
{
    if (group_first)
        tv_message_arg_add(m, TV_IN, "string", rec.groupID.c_str());
    for (const std::string *s : {&rec.vendor, &rec.toolName, &rec.toolVersion})
        tv_message_arg_add(m, TV_IN, "string", s->c_str());
    if (!group_first)
        tv_message_arg_add(m, TV_IN, "string", rec.groupID.c_str());
    tv_message_iarg_add(m, TV_IN, "integer", int(getpid()));
}

}  // namespace

const Tgi_integration &Tgi_record()
{
    return rec;
}

Tgi_integration &Tgi_record_mutable()
{
    return rec;
}

// The group id is the server's procid, so comparing it with the sender is enough. An empty group
// id matches nobody.
bool Tgi_from_server(Tv_message *m)
{
    Tv_string sender(tv_message_sender(m));
    return sender && !rec.groupID.empty() && rec.groupID == sender.get();
}

int Tgi_start_tv_init()
{
    // Handlers registered before the start are lost here, so programs must register theirs
    // afterwards.
    Tgi_op_handlers_clear();
    const char *server = std::getenv("TGI_SERVER_PROCID");
    if (!server || !*server) {
        rec.alone = true;
        return 0;
    }
    rec.groupID = server;
    // With an existing connection the procid is only looked up; nothing is opened, and the session
    // is not joined until complete_simple_tv_init.
    Tv_string procid(rec.useExistingFd ? tv_default_procid() : tv_open());
    if (!procid)
        return TGI_E_JOIN;
    Tv_string session(tv_default_session());
    if (!rec.useExistingFd && (!session || tv_session_join(session.get()) != TV_OK)) {
        tv_close();
        return TGI_E_JOIN;
    }
    // Set before the patterns are registered, because Tgi_quit in the failure path below closes
    // the bus only for a connected record.
    rec.connected = true;
    const struct {
        const char *op, *args;
        int type;
    } observed[] = {
        {op_quit, "IISG", TGI_QUIT},
        {op_add_refs, "GTBI", TGI_ADD_REFS},
        {op_delete_refs, "GTBI", TGI_DELETE_REFS},
        {op_delete_all_refs, "GT", TGI_DELETE_ALL_REFS},
    };
    for (const auto &o : observed) {
        if (register_pattern(o.op, o.args, o.type, Tgi_notice_callback) != TV_OK) {
            Tgi_quit();
            return TGI_E_JOIN;
        }
    }
    return 0;
}

int Tgi_register_window_patterns(Tv_message_callback callback)
{
    // The types given here are not used by the window callback in TgiMotif, which works out its
    // own from the message.
    if (register_pattern(op_set_iconified, "IG", TGI_DEICONIFY, callback) != TV_OK ||
        register_pattern(op_set_mapped, "IG", TGI_MAP, callback) != TV_OK)
        return TGI_E_WINDOW_PATTERNS;
    return 0;
}

int complete_simple_tv_init(Tgi_quit_proc proc)
{
    if (!rec.connected)
        return TGI_E_NOT_CONNECTED;
    // A procedure set by the program wins over proc, and default_quit is the last resort.
    if (!rec.quitProc)
        rec.quitProc = proc ? proc : default_quit;
    Tv_string session(tv_default_session());
    if (!session || tv_session_join(session.get()) != TV_OK)
        return TGI_E_SESSION;
    // Started goes out last, when the patterns and the top shell are in place for whatever the
    // server sends in reply.
    Tv_message *m = notice(op_started);
    add_identity(m, false);
    return send_and_destroy(m) == TV_OK ? 0 : TGI_E_STARTED;
}

void Tgi_set_quit_proc(Tgi_quit_proc proc)
{
    rec.quitProc = proc;
}

int Tgi_quit()
{
    // Stopped needs the open connection, so it is sent before the close.
    if (rec.connected && !rec.alone) {
        Tv_message *m = notice(op_stopped);
        add_identity(m, true);
        send_and_destroy(m);
    }
    // A connection that the program opened itself is left open.
    if (rec.connected && !rec.useExistingFd) {
        drop_patterns();
        tv_close();
    }
    // Makes a second call do nothing, for example when a quit procedure and the normal exit path
    // both call it.
    rec.connected = false;
    return 0;
}

int Tgi_send_add_tool_refs(const char *tool_name, char **names, int count)
{
    // Without names this is a single NUL byte, so the bytes argument is not empty.
    std::string packed = Tgi_pack_filenames(names, count);
    return send_refs(op_add_refs, tool_name, &packed, count, TGI_E_SEND_ADD);
}

int Tgi_send_delete_tool_refs(const char *tool_name, char **names, int count)
{
    std::string packed = Tgi_pack_filenames(names, count);
    return send_refs(op_delete_refs, tool_name, &packed, count, TGI_E_SEND_DELETE);
}

int Tgi_send_delete_all_tool_refs(const char *tool_name)
{
    return send_refs(op_delete_all_refs, tool_name, nullptr, 0, TGI_E_SEND_DELETE_ALL);
}

int Tgi_register_msg_callback(Tgi_msg_callback callback)
{
    // Alone, the callback is not stored although 0 is returned. The record starts out alone, so
    // registration has to follow a successful Tgi_motif_init.
    if (rec.alone)
        return 0;
    if (!callback)
        return TGI_E_NO_CALLBACK;
    rec.messageCallback = callback;
    return 0;
}

// Looks at the environment alone, so it can be asked before the start and stays true after the bus
// is lost.
bool Tgi_launched()
{
    const char *server = std::getenv("TGI_SERVER_PROCID");
    return server && *server;
}

bool Tgi_is_alone()
{
    return !Tgi_launched() || rec.alone;
}

// A program's own reference notices can match its own patterns when they carry its tool name; this
// lets the callback tell them apart.
int Tgi_is_it_my_message(const Tgi_notice_record *record)
{
    Tv_string me(tv_default_procid());
    if (!record || !me)
        return -1;
    return record->sender == me.get() ? 1 : 0;
}
