// libtv: one connection per process to the session's broker.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "tv.h"
#include "tv_peer.h"
#include "tv_wire.h"

// Pairs the wire message with what only this process knows about it. Handles given to callers are
// plain pointers, valid while conn.messages holds them.
struct Tv_message {
    tvw::Msg m;
    // Run when the answer to this request comes back; a delivered message runs the callbacks of
    // the matching patterns instead.
    std::vector<Tv_message_callback> callbacks;
    bool to_handle = false;  // a request handed to this process
    // Set with the first verdict. It makes a second one fail with TV_ERR_NOTHANDLER and keeps
    // tv_message_destroy from adding a rejection.
    bool answered = false;
    // While set, tv_message_destroy only marks the message doomed, because tv_message_receive
    // still uses it after the callbacks return.
    bool dispatching = false;
    bool doomed = false;     // destroyed by a callback while it ran
};

// The filter sent to the broker, with the callbacks and user values that stay in this process.
struct Tv_pattern {
    tvw::Pattern p;
    void *user[2] = {nullptr, nullptr};
    std::vector<Tv_message_callback> callbacks;
    // True while conn.patterns holds the pattern under p.id.
    bool registered = false;
};

namespace {

// State shared by all the calls below. A negative fd means no connection; messages and patterns
// outlive tv_close, but pending requests and registrations do not.
struct Connection {
    int fd = -1;
    std::string procid, session;
    // Not reset by tv_close, so numbering goes on after a reopen. Starting at 1 keeps sent
    // messages apart from the 0 of a message not sent yet.
    std::uint32_t next_message = 1, next_pattern = 1;
    std::map<std::uint32_t, Tv_pattern *> patterns;   // registered, by id
    std::map<std::uint32_t, Tv_message *> pending;    // requests sent, by id
    std::set<Tv_message *> messages;                  // every live message
    std::set<Tv_pattern *> all_patterns;
};

Connection conn;
// Kept per thread, so that a status recorded by one thread does not overwrite the one another
// thread is about to ask for.
thread_local Tv_status last_status = TV_OK;

// Records the status and passes the value through, so that a call can do both in one return
// statement.
template <class T>
T result(Tv_status s, T value)
{
    last_status = s;
    return value;
}

Tv_status status(Tv_status s)
{
    last_status = s;
    return s;
}

// Returns a malloc'd, NUL-terminated copy, which the caller releases with tv_free. Null means the
// allocation failed, and TV_ERR_NOMEM is recorded.
char *copy(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (!p)
        return result<char *>(TV_ERR_NOMEM, nullptr);
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return result(TV_OK, p);
}

// Looks the pointer up without dereferencing it, so a handle that was already destroyed can be
// turned down.
bool live(Tv_message *m)
{
    return m && conn.messages.count(m);
}

bool live(Tv_pattern *p)
{
    return p && conn.all_patterns.count(p);
}

bool put(const tvw::Writer &w)
{
    return conn.fd >= 0 && tvw::write_all(conn.fd, w.frame());
}

// The result points into the args vector, so adding an argument may invalidate it. On null the
// reason is already in last_status, which callers hand on.
tvw::Arg *arg_at(Tv_message *m, int n)
{
    if (!live(m))
        return result<tvw::Arg *>(TV_ERR_POINTER, nullptr);
    // With two arguments, 0 and 1 pass, while -1 and 2 give TV_ERR_NUM.
    if (n < 0 || std::size_t(n) >= m->m.args.size())
        return result<tvw::Arg *>(TV_ERR_NUM, nullptr);
    return result(TV_OK, &m->m.args[std::size_t(n)]);
}

bool valid_mode(Tv_mode mode)
{
    return mode == TV_IN || mode == TV_OUT || mode == TV_INOUT;
}

// A, of MODE and TYPE, at the end of ARGS (a message's or a pattern's).
Tv_status append_arg(std::vector<tvw::Arg> &args, Tv_mode mode, const char *type, tvw::Arg a)
{
    // Checked before the assignment below, since a std::string must not be assigned from a null
    // pointer.
    if (!type)
        return status(TV_ERR_POINTER);
    if (!valid_mode(mode))
        return status(TV_ERR_MODE);
    a.mode = mode;
    a.type = type;
    args.push_back(std::move(a));
    return status(TV_OK);
}

Tv_status add_arg(Tv_message *m, Tv_mode mode, const char *type, tvw::Arg a)
{
    return live(m) ? append_arg(m->m.args, mode, type, std::move(a)) : status(TV_ERR_POINTER);
}

Tv_status add_pattern_arg(Tv_pattern *p, Tv_mode mode, const char *type, tvw::Arg a)
{
    return live(p) ? append_arg(p->p.args, mode, type, std::move(a)) : status(TV_ERR_POINTER);
}

// Removes each reference the connection holds before deleting, so that a later answer cannot find
// a dangling pointer in pending.
void forget(Tv_message *m)
{
    auto it = conn.pending.find(m->m.id);
    // The id alone is not enough: a delivered message carries its sender's number, which may equal
    // that of a request of our own. Destroying a delivered message 5 must leave our pending
    // request 5 in place.
    if (it != conn.pending.end() && it->second == m)
        conn.pending.erase(it);
    conn.messages.erase(m);
    delete m;
}

// The common path of reply, fail, reject and the rejection made on destroy. Only a request handed
// to this process can be answered, and only once.
Tv_status answer(Tv_message *m, Tv_state verdict, int st)
{
    if (!live(m))
        return status(TV_ERR_POINTER);
    if (!m->to_handle || m->answered)
        return status(TV_ERR_NOTHANDLER);
    // Set before the write, so a failed write still uses up the one answer and tv_message_destroy
    // does not try again.
    m->answered = true;
    tvw::Writer w(tvw::Frame::reply);
    w.u8(std::uint8_t(verdict));
    w.u32(std::uint32_t(st));
    // The whole message goes back, so values changed with tv_message_arg_val_set reach the broker
    // with the verdict.
    w.msg(m->m);
    return status(put(w) ? TV_OK : TV_ERR_PROTOCOL);
}

// Entry into conn.messages is what makes live() accept the handle; forget() is the counterpart.
Tv_message *track(tvw::Msg msg)
{
    auto *m = new Tv_message;
    m->m = std::move(msg);
    conn.messages.insert(m);
    return m;
}

// Runs CALLBACKS on M with P; true when one processed it.
bool dispatch(Tv_message *m, Tv_pattern *p, const std::vector<Tv_message_callback> &callbacks)
{
    // Iterates over a copy because a callback may add callbacks to the same message or pattern,
    // which could reallocate the original vector.
    for (Tv_message_callback cb : std::vector<Tv_message_callback>(callbacks))
        if (cb(m, p) == TV_CALLBACK_PROCESSED)
            return true;
    return false;
}

}  // namespace

// The argument is ignored: the answer is the status last recorded on this thread, so ask before
// another call replaces it.
Tv_status tv_pointer_error(const void *)
{
    return last_status;
}

Tv_status tv_int_error(int)
{
    return last_status;
}

// Pairs with the malloc in copy() and tv_message_arg_bval.
void tv_free(void *p)
{
    std::free(p);
}

// Connects, checks the peer, reads the welcome frame and only then fills conn, so a failure leaves
// the connection closed. When already open it just returns another copy of the procid.
char *tv_open()
{
    if (conn.fd >= 0)
        return copy(conn.procid);
    const char *path = std::getenv("TALVEX_SESSION");
    sockaddr_un addr {};
    // Equality is refused too, because the terminating NUL must fit; the strcpy below relies on
    // this. With a 108-byte sun_path, 107 characters is the longest path accepted.
    if (!path || !*path || std::strlen(path) >= sizeof addr.sun_path)
        return result<char *>(TV_ERR_NOMP, nullptr);
    // Close-on-exec keeps programs started by this process from inheriting the connection.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return result<char *>(TV_ERR_NOMP, nullptr);
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return result<char *>(TV_ERR_NOMP, nullptr);
    }
    std::string body;
    // The peer's user is compared first, so nothing is read from a broker run by someone else. The
    // read blocks until the welcome arrives.
    if (!tv_peer_is_user(fd, geteuid()) || !tvw::read_frame(fd, body)) {
        close(fd);
        return result<char *>(TV_ERR_ACCESS, nullptr);
    }
    tvw::Reader r(body);
    bool welcome = r.frame() == tvw::Frame::welcome;
    std::string procid = r.str(), session = r.str();
    // Reads past the end yield empty strings and clear ok(), so one check after both fields is
    // enough. The session may be empty, the procid may not.
    if (!welcome || !r.ok() || procid.empty()) {
        close(fd);
        return result<char *>(TV_ERR_PROTOCOL, nullptr);
    }
    conn.fd = fd;
    conn.procid = procid;
    conn.session = session;
    return copy(conn.procid);
}

int tv_fd()
{
    return conn.fd >= 0 ? result(TV_OK, conn.fd) : result(TV_ERR_PROCID, -1);
}

char *tv_default_procid()
{
    return conn.fd >= 0 ? copy(conn.procid) : result<char *>(TV_ERR_PROCID, nullptr);
}

char *tv_default_session()
{
    return conn.fd >= 0 ? copy(conn.session) : result<char *>(TV_ERR_PROCID, nullptr);
}

// TV_OK means the frame was written; no answer is awaited, and the default session in conn stays
// as it was.
Tv_status tv_session_join(const char *session)
{
    if (conn.fd < 0)
        return status(TV_ERR_PROCID);
    if (!session || !*session)
        return status(TV_ERR_SESSION);
    tvw::Writer w(tvw::Frame::join);
    w.str(session);
    return status(put(w) ? TV_OK : TV_ERR_PROTOCOL);
}

// Messages and patterns stay valid for their owners, but patterns must be registered again after
// the next tv_open.
Tv_status tv_close()
{
    if (conn.fd < 0)
        return status(TV_ERR_PROCID);
    close(conn.fd);
    conn.fd = -1;
    conn.procid.clear();
    conn.session.clear();
    conn.pending.clear();
    // With the flag left set, a later tv_pattern_register would first withdraw the old id on the
    // new connection.
    for (Tv_pattern *p : conn.all_patterns)
        p->registered = false;
    conn.patterns.clear();
    return status(TV_OK);
}

// Sends a bare count frame and blocks until the broker's count frame arrives. Being without a
// connection shows up as a failed put, hence TV_ERR_PROCID.
int tv_client_count()
{
    if (!put(tvw::Writer(tvw::Frame::count)))
        return result(TV_ERR_PROCID, -1);
    for (std::string body; tvw::read_frame(conn.fd, body);) {
        tvw::Reader r(body);
        if (r.frame() != tvw::Frame::count)
            continue;
        std::uint32_t n = r.u32();
        return r.ok() ? result(TV_OK, int(n)) : result(TV_ERR_PROTOCOL, -1);
    }
    return result(TV_ERR_PROTOCOL, -1);
}

Tv_message *tv_message_create()
{
    return result(TV_OK, track({}));
}

// Starts a notice addressed by procedure; a null op becomes empty, which tv_message_send refuses
// until one is set.
Tv_message *tv_pnotice_create(Tv_scope scope, const char *op)
{
    Tv_message *m = track({});
    m->m.cls = TV_NOTICE;
    m->m.address = TV_PROCEDURE;
    m->m.scope = scope;
    m->m.op = op ? op : "";
    return result(TV_OK, m);
}

// CONV is an expression over the parameter v. The string setters use it to turn null into an empty
// string, since the fields are std::string.
#define TV_SETTER(name, field, type, conv)           \
    Tv_status name(Tv_message *m, type v)            \
    {                                                \
        if (!live(m))                                \
            return status(TV_ERR_POINTER);           \
        m->m.field = conv;                           \
        return status(TV_OK);                        \
    }
TV_SETTER(tv_message_class_set, cls, Tv_class, v)
TV_SETTER(tv_message_address_set, address, Tv_address, v)
TV_SETTER(tv_message_scope_set, scope, Tv_scope, v)
TV_SETTER(tv_message_handler_set, handler, const char *, v ? v : "")
TV_SETTER(tv_message_session_set, session, const char *, v ? v : "")
TV_SETTER(tv_message_op_set, op, const char *, v ? v : "")
#undef TV_SETTER

Tv_status tv_message_arg_add(Tv_message *m, Tv_mode mode, const char *type, const char *value)
{
    // A null value gets its own kind, so the receiver can tell it from an empty string.
    tvw::Arg a;
    a.kind = value ? tvw::Kind::string : tvw::Kind::null_string;
    a.value = value ? value : "";
    return add_arg(m, mode, type, std::move(a));
}

Tv_status tv_message_iarg_add(Tv_message *m, Tv_mode mode, const char *type, int value)
{
    tvw::Arg a;
    a.kind = tvw::Kind::integer;
    a.ival = value;
    return add_arg(m, mode, type, std::move(a));
}

Tv_status tv_message_barg_add(Tv_message *m, Tv_mode mode, const char *type, const unsigned char *value, int len)
{
    // A null pointer is accepted only together with a zero length.
    if (len < 0 || (len > 0 && !value))
        return status(TV_ERR_VALUE);
    tvw::Arg a;
    a.kind = tvw::Kind::bytes;
    a.value.assign(reinterpret_cast<const char *>(value), std::size_t(len));
    return add_arg(m, mode, type, std::move(a));
}

Tv_status tv_message_callback_add(Tv_message *m, Tv_message_callback cb)
{
    if (!live(m) || !cb)
        return status(TV_ERR_POINTER);
    m->callbacks.push_back(cb);
    return status(TV_OK);
}

// Validates, numbers and writes the message. Requests are then remembered so that
// tv_message_receive can match the answer; the caller keeps ownership throughout.
Tv_status tv_message_send(Tv_message *m)
{
    if (!live(m))
        return status(TV_ERR_POINTER);
    if (conn.fd < 0)
        return status(TV_ERR_PROCID);
    if (m->m.op.empty() || (m->m.cls != TV_NOTICE && m->m.cls != TV_REQUEST))
        return status(TV_ERR_VALUE);
    if (m->m.address == TV_HANDLER && m->m.handler.empty())
        return status(TV_ERR_PROCID);
    // Fills in the default session from the welcome frame. It stays in the message, so sending
    // again uses the same session.
    if (m->m.scope == TV_SESSION && m->m.session.empty())
        m->m.session = conn.session;
    // Sending again gives a new id, so the old entry must go. A request sent as 3 and again as 4
    // is pending only as 4; an answer to 3 then arrives as a separate message.
    if (auto it = conn.pending.find(m->m.id); it != conn.pending.end() && it->second == m)
        conn.pending.erase(it);
    m->m.id = conn.next_message++;
    m->m.state = TV_SENT;
    m->m.status = 0;
    tvw::Writer w(tvw::Frame::send);
    w.msg(m->m);
    if (!put(w))
        return status(TV_ERR_PROTOCOL);
    // Stored only after a successful write and only for requests, since a notice gets no returned
    // frame to match.
    if (m->m.cls == TV_REQUEST)
        conn.pending[m->m.id] = m;
    return status(TV_OK);
}

// Safe to call from a callback on the message being dispatched: the deletion is then left to
// tv_message_receive.
Tv_status tv_message_destroy(Tv_message *m)
{
    if (!live(m))
        return status(TV_ERR_POINTER);
    if (m->dispatching) {
        m->doomed = true;
        return status(TV_OK);
    }
    // An unanswered request is rejected first, so its sender is not left without a verdict.
    // Whether that write succeeds does not stop the deletion.
    if (m->to_handle && !m->answered)
        answer(m, TV_REJECTED, 0);
    forget(m);
    return status(TV_OK);
}

// Blocks for one frame and runs its callbacks. Null with TV_OK recorded means that a callback
// processed or destroyed the message; null with another status is a failure.
Tv_message *tv_message_receive()
{
    std::string body;
    if (conn.fd < 0)
        return result<Tv_message *>(TV_ERR_PROCID, nullptr);
    if (!tvw::read_frame(conn.fd, body))
        return result<Tv_message *>(TV_ERR_PROTOCOL, nullptr);
    tvw::Reader r(body);
    tvw::Frame f = r.frame();
    Tv_message *m = nullptr;
    bool processed = false;
    if (f == tvw::Frame::deliver) {
        int category = r.u8();
        // Each id takes four bytes, so count(4) bounds the vector by what the body can hold before
        // it is allocated.
        std::vector<std::uint32_t> ids(r.count(4));
        for (std::uint32_t &id : ids)
            id = r.u32();
        tvw::Msg msg = r.msg();
        // Leftover bytes are an error as much as missing ones. The check comes before track(), so
        // a bad frame leaves no message behind.
        if (!r.ok() || !r.at_end())
            return result<Tv_message *>(TV_ERR_PROTOCOL, nullptr);
        m = track(std::move(msg));
        // An observer's copy, or a notice, cannot be answered; answer() tests this flag.
        m->to_handle = category == TV_HANDLE && m->m.cls == TV_REQUEST;
        m->dispatching = true;
        // Each id is looked up afresh, because an earlier callback may have unregistered or
        // destroyed a later pattern, and the broker may have sent the frame before it saw an
        // unregistration.
        for (std::uint32_t id : ids) {
            auto it = conn.patterns.find(id);
            if (it != conn.patterns.end() && (processed = dispatch(m, it->second, it->second->callbacks)))
                break;
        }
    } else if (f == tvw::Frame::returned) {
        tvw::Msg msg = r.msg();
        if (!r.ok() || !r.at_end())
            return result<Tv_message *>(TV_ERR_PROTOCOL, nullptr);
        // The result is copied into the message the caller sent, so the caller's handle and its
        // callbacks stay in use.
        auto it = conn.pending.find(msg.id);
        if (it != conn.pending.end()) {
            m = it->second;
            // Removed before the callbacks run, so that a callback can send the message again and
            // have its new entry survive.
            conn.pending.erase(it);
            m->m.state = msg.state;
            m->m.status = msg.status;
            m->m.handler = msg.handler;
            m->m.args = std::move(msg.args);
        } else {
            // No such request is pending, for instance because it was destroyed or sent again; the
            // answer becomes a new message without callbacks.
            m = track(std::move(msg));
        }
        m->dispatching = true;
        processed = dispatch(m, nullptr, m->callbacks);
    } else {
        return result<Tv_message *>(TV_ERR_PROTOCOL, nullptr);
    }
    // Must be cleared before the destroy below, which would otherwise only mark the message doomed
    // again.
    m->dispatching = false;
    // A callback that returns TV_CALLBACK_PROCESSED gives up the message. If it was a request
    // nobody answered, the destroy also rejects it.
    if (processed || m->doomed) {
        m->doomed = false;
        tv_message_destroy(m);
        return result<Tv_message *>(TV_OK, nullptr);
    }
    return result(TV_OK, m);
}

char *tv_message_op(Tv_message *m)
{
    return live(m) ? copy(m->m.op) : result<char *>(TV_ERR_POINTER, nullptr);
}

char *tv_message_sender(Tv_message *m)
{
    return live(m) ? copy(m->m.sender) : result<char *>(TV_ERR_POINTER, nullptr);
}

int tv_message_sender_pid(Tv_message *m)
{
    return live(m) ? result(TV_OK, int(m->m.sender_pid)) : result(TV_ERR_POINTER, -1);
}

char *tv_message_handler(Tv_message *m)
{
    return live(m) ? copy(m->m.handler) : result<char *>(TV_ERR_POINTER, nullptr);
}

Tv_class tv_message_class(Tv_message *m)
{
    return live(m) ? result(TV_OK, Tv_class(m->m.cls)) : result(TV_ERR_POINTER, TV_CLASS_UNDEFINED);
}

// TV_CREATED doubles as the failure value, so only the recorded status tells a dead handle from a
// new message.
Tv_state tv_message_state(Tv_message *m)
{
    return live(m) ? result(TV_OK, Tv_state(m->m.state)) : result(TV_ERR_POINTER, TV_CREATED);
}

int tv_message_status(Tv_message *m)
{
    return live(m) ? result(TV_OK, int(m->m.status)) : result(TV_ERR_POINTER, int(TV_ERR_POINTER));
}

int tv_message_args_count(Tv_message *m)
{
    return live(m) ? result(TV_OK, int(m->m.args.size())) : result(TV_ERR_POINTER, -1);
}

// 0 on failure lies outside the modes 1 to 3 that the wire reader accepts.
Tv_mode tv_message_arg_mode(Tv_message *m, int n)
{
    tvw::Arg *a = arg_at(m, n);
    return a ? Tv_mode(a->mode) : Tv_mode(0);
}

char *tv_message_arg_type(Tv_message *m, int n)
{
    tvw::Arg *a = arg_at(m, n);
    return a ? copy(a->type) : nullptr;
}

// Null has two meanings: with TV_OK the argument is a null string, with TV_ERR_VALUE it holds an
// integer or bytes.
char *tv_message_arg_val(Tv_message *m, int n)
{
    tvw::Arg *a = arg_at(m, n);
    if (!a)
        return nullptr;
    if (a->kind == tvw::Kind::null_string)
        return result<char *>(TV_OK, nullptr);
    if (a->kind != tvw::Kind::string)
        return result<char *>(TV_ERR_VALUE, nullptr);
    return copy(a->value);
}

Tv_status tv_message_arg_ival(Tv_message *m, int n, int *value)
{
    tvw::Arg *a = arg_at(m, n);
    // arg_at has just recorded the reason, a dead handle or a bad index.
    if (!a)
        return last_status;
    if (a->kind != tvw::Kind::integer || !value)
        return status(TV_ERR_VALUE);
    *value = a->ival;
    return status(TV_OK);
}

// Also reads string arguments. The caller frees the buffer with tv_free and must go by len, as no
// terminator is written.
Tv_status tv_message_arg_bval(Tv_message *m, int n, unsigned char **value, int *len)
{
    tvw::Arg *a = arg_at(m, n);
    if (!a)
        return last_status;
    if ((a->kind != tvw::Kind::bytes && a->kind != tvw::Kind::string) || !value || !len)
        return status(TV_ERR_VALUE);
    *value = static_cast<unsigned char *>(std::malloc(a->value.size() + 1));
    if (!*value)
        return status(TV_ERR_NOMEM);
    std::memcpy(*value, a->value.data(), a->value.size());
    *len = int(a->value.size());
    return status(TV_OK);
}

Tv_status tv_message_arg_val_set(Tv_message *m, int n, const char *value)
{
    tvw::Arg *a = arg_at(m, n);
    if (!a)
        return last_status;
    // Only the value of a string argument can change; integers and bytes are refused, and mode and
    // type stay.
    if (a->kind != tvw::Kind::string && a->kind != tvw::Kind::null_string)
        return status(TV_ERR_VALUE);
    a->kind = value ? tvw::Kind::string : tvw::Kind::null_string;
    a->value = value ? value : "";
    return status(TV_OK);
}


Tv_status tv_message_reply(Tv_message *m)
{
    return answer(m, TV_HANDLED, 0);
}

Tv_status tv_message_fail(Tv_message *m, int st)
{
    return answer(m, TV_FAILED, st);
}

Tv_status tv_message_reject(Tv_message *m)
{
    // A message that needs no verdict is only marked and nothing is sent. A dead handle falls
    // through to answer(), which reports it.
    if (live(m) && !m->to_handle) {
        m->answered = true;
        return status(TV_OK);
    }
    return answer(m, TV_REJECTED, 0);
}

// Nothing reaches the broker until tv_pattern_register.
Tv_pattern *tv_pattern_create()
{
    auto *p = new Tv_pattern;
    conn.all_patterns.insert(p);
    return result(TV_OK, p);
}

Tv_status tv_pattern_category_set(Tv_pattern *p, Tv_category c)
{
    if (!live(p))
        return status(TV_ERR_POINTER);
    p->p.category = c;
    return status(TV_OK);
}

// Values accumulate, and an empty list places no restriction on its field. Additions to a
// registered pattern reach the broker only when it is registered again.
#define TV_PATTERN_ADD(name, list, type, conv)       \
    Tv_status name(Tv_pattern *p, type v)            \
    {                                                \
        if (!live(p))                                \
            return status(TV_ERR_POINTER);           \
        p->p.list.push_back(conv);                   \
        return status(TV_OK);                        \
    }
TV_PATTERN_ADD(tv_pattern_scope_add, scopes, Tv_scope, v)
TV_PATTERN_ADD(tv_pattern_state_add, states, Tv_state, v)
TV_PATTERN_ADD(tv_pattern_class_add, classes, Tv_class, v)
TV_PATTERN_ADD(tv_pattern_session_add, sessions, const char *, v ? v : "")
TV_PATTERN_ADD(tv_pattern_op_add, ops, const char *, v ? v : "")
#undef TV_PATTERN_ADD

Tv_status tv_pattern_arg_add(Tv_pattern *p, Tv_mode mode, const char *type, const char *value)
{
    tvw::Arg a;
    // Null here means any value of the type, unlike in a message, where it is a null string.
    a.any = !value;
    a.value = value ? value : "";
    return add_pattern_arg(p, mode, type, std::move(a));
}

Tv_status tv_pattern_iarg_add(Tv_pattern *p, Tv_mode mode, const char *type, int value)
{
    tvw::Arg a;
    a.kind = tvw::Kind::integer;
    a.ival = value;
    return add_pattern_arg(p, mode, type, std::move(a));
}

Tv_status tv_pattern_user_set(Tv_pattern *p, int key, void *value)
{
    if (!live(p))
        return status(TV_ERR_POINTER);
    if (key != 0 && key != 1)
        return status(TV_ERR_NUM);
    p->user[key] = value;
    return status(TV_OK);
}

void *tv_pattern_user(Tv_pattern *p, int key)
{
    if (!live(p))
        return result<void *>(TV_ERR_POINTER, nullptr);
    if (key != 0 && key != 1)
        return result<void *>(TV_ERR_NUM, nullptr);
    return result(TV_OK, p->user[key]);
}

// Callbacks are looked up at delivery, so adding one to a registered pattern needs no new
// registration.
Tv_status tv_pattern_callback_add(Tv_pattern *p, Tv_message_callback cb)
{
    if (!live(p) || !cb)
        return status(TV_ERR_POINTER);
    p->callbacks.push_back(cb);
    return status(TV_OK);
}

Tv_status tv_pattern_register(Tv_pattern *p)
{
    if (!live(p))
        return status(TV_ERR_POINTER);
    if (conn.fd < 0)
        return status(TV_ERR_PROCID);
    // The category has no usable default and the setter does not check it, so it is verified here.
    if (p->p.category != TV_OBSERVE && p->p.category != TV_HANDLE)
        return status(TV_ERR_VALUE);
    // Registering again replaces: the old id is withdrawn and the current contents go out under a
    // new one.
    if (p->registered)
        tv_pattern_unregister(p);
    p->p.id = conn.next_pattern++;
    tvw::Writer w(tvw::Frame::pattern);
    w.pattern(p->p);
    if (!put(w))
        return status(TV_ERR_PROTOCOL);
    conn.patterns[p->p.id] = p;
    p->registered = true;
    return status(TV_OK);
}

// Does nothing for an unregistered pattern. The local entry goes first, so deliveries still under
// way for this id are ignored even if the write fails.
Tv_status tv_pattern_unregister(Tv_pattern *p)
{
    if (!live(p))
        return status(TV_ERR_POINTER);
    if (!p->registered)
        return status(TV_OK);
    p->registered = false;
    conn.patterns.erase(p->p.id);
    tvw::Writer w(tvw::Frame::unpattern);
    w.u32(p->p.id);
    return status(put(w) ? TV_OK : TV_ERR_PROTOCOL);
}

Tv_status tv_pattern_destroy(Tv_pattern *p)
{
    if (!live(p))
        return status(TV_ERR_POINTER);
    // Unregistering also takes the pointer out of conn.patterns, where tv_message_receive would
    // otherwise find it after the delete.
    if (p->registered && conn.fd >= 0)
        tv_pattern_unregister(p);
    conn.all_patterns.erase(p);
    delete p;
    return status(TV_OK);
}
