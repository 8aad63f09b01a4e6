// The fuzz entry point: every message of the input is received and read in every way.
#include "auth.h"
#include "bindle_log.h"
#include "bindle_seeds.h"
#include "buffer_port.h"
#include "exe_info.h"
#include "messenger.h"
#include "msg.h"
#include "netaddr.h"
#include "pending_slave.h"
#include "surrogate_info.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

using Reader = std::function<bool(MsgRcv &)>;

// Makes one reader from the two overloads of a field method. The by-reference form runs first and
// alone decides the result; the by-value form then reads a further field if bytes are left, so one
// call may use up two fields.
template <class T> Reader both_forms(bool (MsgRcv::*with_ref)(T &), T (MsgRcv::*plain)())
{
    return [=](MsgRcv &m) {
        T v{};
        bool ok = (m.*with_ref)(v);
        if (ok && m.more())
            (void)(m.*plain)();
        return ok;
    };
}

// A messenger that answers into a buffer, with the built-in decoders.
class ThrowAwayMessenger : public Messenger {
public:
    // The port is set in the constructor body, when out_ already exists; the base class is built
    // before the members and could not be handed it. Replies end up in out_, and there is no
    // notifier.
    explicit ThrowAwayMessenger(AuthStyle style) : Messenger(nullptr), style_(style) { set_port(&out_); }
    void disconnect() override {}
    int protocol_version() override { return 0; }
    AuthStyle auth_style() override { return style_; }

protected:
    void wp_register_help() override {}
    void prim_disconnect() override { port_ = nullptr; }

private:
    BufferPort out_;
    AuthStyle style_;
};

// Puts one text through the parsers that take text: as a host-table line, as a child's
// announcement and as an address. A null text skips all three.
void look_at_text(const char *text)
{
    if (text) {
        RHosts table;
        table.process_line(text);
        (void)table.validate(text, getuid());
        // As a child's announcement (the old form, without a blank, needs a waiting proxy).
        if (const char *blank = std::strchr(text, ' ')) {
            // The part after the blank is read as hexadecimal, so "0000abcd" gives process 43981
            // and text without digits gives 0. take() is then asked for the same process that
            // by_msg() was told about.
            pid_t pid = static_cast<pid_t>(std::strtoul(blank + 1, nullptr, 16));
            (void)PendingSlave::by_msg(text);
            NetAddr announced;
            (void)ReadySlave::take(pid, announced);
        }
    }
    NetAddr a;
    if (text && a.parse(text)) {
        (void)a.host();
        (void)a.port();
        (void)a.full_path();
        (void)a.tail();
        (void)a.base();
        (void)(a == NetAddr::none);
    }
}

// The table is built at the first call and shared afterwards. Its order matters to
// read_everything(), which picks readers by index: moving or adding an entry changes what a given
// input exercises.
const std::vector<Reader> &readers()
{
    static const std::vector<Reader> all = {
        both_forms(&MsgRcv::p_char, &MsgRcv::p_char),
        both_forms(&MsgRcv::p_uchar, &MsgRcv::p_uchar),
        both_forms(&MsgRcv::p_bool, &MsgRcv::p_bool),
        both_forms(&MsgRcv::p_short, &MsgRcv::p_short),
        both_forms(&MsgRcv::p_ushort, &MsgRcv::p_ushort),
        both_forms(&MsgRcv::p_int, &MsgRcv::p_int),
        both_forms(&MsgRcv::p_uint, &MsgRcv::p_uint),
        both_forms(&MsgRcv::p_long, &MsgRcv::p_long),
        both_forms(&MsgRcv::p_ulong, &MsgRcv::p_ulong),
        both_forms(&MsgRcv::p_float, &MsgRcv::p_float),
        both_forms(&MsgRcv::p_longlong, &MsgRcv::p_longlong),
        both_forms(&MsgRcv::p_ulonglong, &MsgRcv::p_ulonglong),
        both_forms(&MsgRcv::p_double, &MsgRcv::p_double),
        [](MsgRcv &m) {
            const char *s = nullptr;
            bool ok = m.p_zstr(s);
            look_at_text(s);
            look_at_text(m.p_zstr());
            return ok;
        },
        [](MsgRcv &m) {
            std::optional<std::string> s;
            bool ok = m.p_zstrdup(s);
            (void)m.p_zstrdup();
            return ok;
        },
        [](MsgRcv &m) {
            GStr g;
            bool ok = m.p_zstr(&g);
            look_at_text(g.str());
            return ok;
        },
        [](MsgRcv &m) {
            int n = 0;
            const unsigned char *b = nullptr;
            bool ok = m.p_bytes(n, b);
            (void)m.p_bytes(n);
            return ok;
        },
        [](MsgRcv &m) { return m.skip_short(), !m.erroneous(); },
        [](MsgRcv &m) { return m.skip_int(), !m.erroneous(); },
        [](MsgRcv &m) { return m.skip_zstr(), !m.erroneous(); },
        [](MsgRcv &m) {
            NetAddr a;
            bool ok = a.decode(m);
            look_at_text(a.str());
            (void)a.base();
            return ok;
        },
        [](MsgRcv &m) {
            SurrogateInfo info;
            return info.decode(m);
        },
        [](MsgRcv &m) { return ExeInfo().decode(m); },
        [](MsgRcv &m) { return ClientInfo().decode(m); },
        [](MsgRcv &m) { return SmDump().decode(m); },
        [](MsgRcv &m) {
            // The credential may come back null, so it is tested before its text is asked for, and
            // the result is taken from the message instead.
            std::unique_ptr<Auth> credential = Auth::make_from_msg(m);
            if (credential)
                (void)credential->cred_str();
            return !m.erroneous();
        },
    };
    return all;
}

// Works on copies throughout, so that what one reader consumes or spoils does not affect the next.
// The last step sends the message through a messenger's own checks and built-in decoders.
void read_everything(const MsgRcv &msg)
{
    msg.dump();
    (void)msg.reply_required();
    (void)msg.response();
    (void)msg.error_flag();
    (void)msg.version();
    (void)msg.is("HELLO");
    // Each reader alone over the whole body, then all of them in an order the body chooses.
    for (const Reader &read : readers()) {
        MsgRcv copy(msg);
        // The limit of 4096 rounds ends the loop even if a reader succeeds without using up any
        // bytes.
        for (int i = 0; i < 4096 && copy.more() && read(copy); ++i) {
        }
        (void)copy.underflow();
    }
    MsgRcv mixed(msg);
    const unsigned char *body = msg.body();
    // Body byte i, modulo the number of readers, picks the next one: with 26 readers a byte of 30
    // gives index 4, the p_ushort pair. The test of length() comes first because an empty body
    // would mean a division by zero in i % msg.length().
    for (size_t i = 0; msg.length() > 0 && i < 4096 && mixed.more() && !mixed.erroneous(); ++i)
        readers()[body[i % msg.length()] % readers().size()](mixed);
    // Each style gets its own messenger, and the same style is passed to handle_message_help(),
    // since valid_msg() panics when the two differ.
    for (AuthStyle style : {Auth_NONE, Auth_SYS}) {
        ThrowAwayMessenger messenger(style);
        MsgRcv handled(msg);
        messenger.handle_message_help(style, handled);
    }
}

} // namespace

// Treats the input as a stream of messages on one connection and reads until a receive fails, the
// port is disconnected or 256 messages are done.
void bindle_fuzz_one(const uint8_t *data, size_t size)
{
    // A static initialiser runs once per process, so the categories are switched on before the
    // first input and stay on. With them on, the BINDLE_TRACE arguments are formatted as well,
    // which puts that code under test too.
    static bool tracing = [] {
        log_enable("LogBindle", LOG_SERIAL | LOG_SRCLOC | LOG_TIMESTAMP, 0);
        log_enable("LogBindleMsgBytes", 0, 0);
        return true;
    }();
    (void)tracing;
    BufferPort port(std::string(reinterpret_cast<const char *>(data), size));
    for (int n = 0; n < 256 && !port.disconnected(); ++n) {
        MsgRcv msg;
        if (!msg.rcv_via(&port))
            break;
        read_everything(msg);
    }
}
