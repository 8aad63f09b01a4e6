// tvbroker [-f] [directory]: the message bus of one user's session. Listens on the socket
// "bus" in a private directory (default $TMPDIR/talvex-<uid>, made when missing), prints
// TALVEX_SESSION in shell syntax and serves clients of its own user until terminated; -f keeps
// it in the foreground.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "tv.h"
#include "tv_peer.h"
#include "tv_wire.h"

namespace {

// A client whose unsent output grows past this is dropped.
constexpr std::size_t max_backlog = 64u << 20;
const char default_session[] = "default";

// A client is never removed where its trouble is found. Code sets dead, and bury_dead closes and
// erases it later, so references and loops over the list stay valid. in holds received bytes not
// yet cut into frames, and out holds frames not yet sent.
struct Client {
    int fd = -1;
    std::string procid;
    pid_t pid = 0;
    std::string in, out;
    std::vector<std::string> sessions;
    std::vector<tvw::Pattern> patterns;
    bool dead = false;
};

// A request on its way: offered to one candidate after another.
struct Pending {
    tvw::Msg msg;
    // Procids rather than pointers, so a candidate that leaves while waiting is simply not found
    // when its turn comes.
    std::list<std::string> candidates;
    // The client last offered the request; empty until the first offer.
    std::string holder;
};

std::list<std::unique_ptr<Client>> clients;  // in connection order
// Keyed by the sender's procid and the message id, so two clients may use the same id without
// clashing.
std::map<std::pair<std::string, std::uint32_t>, Pending> pending;
unsigned long next_client = 1;
int signal_pipe[2] = {-1, -1};

// Turns a signal into a readable byte, which wakes the poll in serve. The pipe is non-blocking, so
// a full one cannot stall the handler.
void note_signal(int)
{
    if (write(signal_pipe[1], "", 1) < 0) {
        // A byte is waiting already.
    }
}

// Dead clients still in the list are passed over, so nothing new is addressed to them.
Client *find_client(const std::string &procid)
{
    for (auto &c : clients)
        if (!c->dead && c->procid == procid)
            return c.get();
    return nullptr;
}

// Only appends to the buffer; write_to sends it once poll reports the socket writable. A reader
// too slow to keep up is marked dead here, which callers in the middle of a loop can tolerate.
void queue(Client &c, const tvw::Writer &w)
{
    if (c.dead)
        return;
    c.out += w.frame();
    if (c.out.size() > max_backlog)
        c.dead = true;
}

std::vector<std::uint32_t> matching(const Client &c, const tvw::Msg &m, int category)
{
    std::vector<std::uint32_t> ids;
    for (const tvw::Pattern &p : c.patterns)
        if (p.category == category && tvw::matches(p, m, c.sessions))
            ids.push_back(p.id);
    return ids;
}

// The ids tell the client which of its patterns matched. The list may be empty, as when a message
// is addressed to a process that has no matching pattern.
void deliver(Client &c, const tvw::Msg &m, int category, const std::vector<std::uint32_t> &ids)
{
    tvw::Writer w(tvw::Frame::deliver);
    w.u8(std::uint8_t(category));
    w.u32(std::uint32_t(ids.size()));
    for (std::uint32_t id : ids)
        w.u32(id);
    w.msg(m);
    queue(c, w);
}

// Every observer of M but SKIP gets a copy.
void to_observers(const tvw::Msg &m, const Client *skip)
{
    for (auto &c : clients) {
        if (c->dead || c.get() == skip)
            continue;
        // A client with several matching patterns gets one copy listing all their ids, not one
        // copy per pattern.
        std::vector<std::uint32_t> ids = matching(*c, m, TV_OBSERVE);
        if (!ids.empty())
            deliver(*c, m, TV_OBSERVE, ids);
    }
}

// Works on its own copy of the message, so the pending entry is untouched and remains for the
// caller to erase. If the sender has gone, the result is dropped.
void give_back(tvw::Msg m, Tv_state state, int status, const std::string &handler)
{
    m.state = state;
    m.status = status;
    m.handler = handler;
    if (Client *sender = find_client(m.sender)) {
        tvw::Writer w(tvw::Frame::returned);
        w.msg(m);
        queue(*sender, w);
    }
}

// Offers the request to its next live candidate; with none left it fails with 1053.
void offer(std::map<std::pair<std::string, std::uint32_t>, Pending>::iterator it)
{
    Pending &p = it->second;
    while (!p.candidates.empty()) {
        Client *c = find_client(p.candidates.front());
        // Taken off before the client is used, so no candidate is offered the same request twice,
        // even after a rejection.
        p.candidates.pop_front();
        if (!c)
            continue;
        // From here on settle accepts a verdict from this client only.
        p.holder = c->procid;
        deliver(*c, p.msg, TV_HANDLE, matching(*c, p.msg, TV_HANDLE));
        return;
    }
    // The handler reported is the last client that was offered the request, or an empty string if
    // there was none.
    give_back(p.msg, TV_FAILED, TV_FAILED_NO_HANDLER, p.holder);
    // This invalidates the iterator, so callers must not touch it after offer returns.
    pending.erase(it);
}

void route(Client &from, tvw::Msg m)
{
    // The sender's identity comes from the connection, overwriting whatever the frame claimed.
    // State and status are likewise reset.
    m.sender = from.procid;
    m.sender_pid = from.pid;
    m.state = TV_SENT;
    m.status = 0;
    Client *addressee = m.address == TV_HANDLER ? find_client(m.handler) : nullptr;
    if (m.cls == TV_NOTICE) {
        // The addressee gets the notice even when none of its patterns match, and is then skipped
        // below so that it does not receive a second copy.
        if (addressee)
            deliver(*addressee, m, TV_OBSERVE, matching(*addressee, m, TV_OBSERVE));
        to_observers(m, addressee);
        return;
    }
    to_observers(m, nullptr);
    auto key = std::make_pair(m.sender, m.id);
    Pending p;
    // An addressed request has one candidate at most. An unknown procid leaves the list empty, and
    // offer then fails the request at once.
    if (m.address == TV_HANDLER) {
        if (addressee)
            p.candidates.push_back(addressee->procid);
    } else {
        // Candidates are fixed now, in connection order; a handler that registers later is not
        // considered for this request. The sender itself may be among them.
        for (auto &c : clients)
            if (!c->dead && !matching(*c, m, TV_HANDLE).empty())
                p.candidates.push_back(c->procid);
    }
    p.msg = std::move(m);
    auto [it, fresh] = pending.insert_or_assign(key, std::move(p));
    (void)fresh;
    offer(it);
}

// The handler's verdict on a request it holds; out arguments are taken from its copy.
void settle(Client &from, Tv_state verdict, int status, const tvw::Msg &answer)
{
    auto it = pending.find({answer.sender, answer.id});
    // Ignores a verdict on a request that is already settled, or that has since moved to another
    // holder.
    if (it == pending.end() || it->second.holder != from.procid)
        return;
    tvw::Msg &m = it->second.msg;
    if (verdict == TV_REJECTED) {
        // May erase the entry when no candidate is left, so neither it nor m may be used
        // afterwards.
        offer(it);
        return;
    }
    if (verdict == TV_HANDLED) {
        // Stops at the shorter list, so an answer can neither add nor remove arguments.
        for (std::size_t i = 0; i < m.args.size() && i < answer.args.size(); ++i) {
            tvw::Arg &a = m.args[i];
            const tvw::Arg &b = answer.args[i];
            // Integer and bytes must match exactly, while the remaining kinds may replace one
            // another. An integer answered with bytes thus keeps the value the sender gave.
            bool same_kind = a.kind == b.kind || (a.kind != tvw::Kind::integer && a.kind != tvw::Kind::bytes &&
                                                 b.kind != tvw::Kind::integer && b.kind != tvw::Kind::bytes);
            // TV_IN arguments go back as they were sent, whatever the handler's copy says.
            if (a.mode != TV_IN && same_kind) {
                a.kind = b.kind;
                a.value = b.value;
                a.ival = b.ival;
            }
        }
        give_back(m, TV_HANDLED, 0, from.procid);
    } else {
        give_back(m, TV_FAILED, status, from.procid);
    }
    pending.erase(it);
}

// One frame from C; false when it does not parse.
bool handle_frame(Client &c, const std::string &body)
{
    tvw::Reader r(body);
    switch (r.frame()) {
    case tvw::Frame::join: {
        std::string s = r.str();
        if (!r.ok() || !r.at_end() || s.empty())
            return false;
        // Joining a session twice is harmless: the name is stored once.
        if (std::find(c.sessions.begin(), c.sessions.end(), s) == c.sessions.end())
            c.sessions.push_back(s);
        return true;
    }
    case tvw::Frame::pattern: {
        tvw::Pattern p = r.pattern();
        if (!r.ok() || !r.at_end() || (p.category != TV_OBSERVE && p.category != TV_HANDLE))
            return false;
        c.patterns.push_back(std::move(p));
        return true;
    }
    case tvw::Frame::unpattern: {
        std::uint32_t id = r.u32();
        if (!r.ok() || !r.at_end())
            return false;
        // Removes the first pattern with this id. An unknown id is not an error and does not cost
        // the client its connection.
        for (auto it = c.patterns.begin(); it != c.patterns.end(); ++it)
            if (it->id == id) {
                c.patterns.erase(it);
                break;
            }
        return true;
    }
    case tvw::Frame::send: {
        tvw::Msg m = r.msg();
        if (!r.ok() || !r.at_end() || m.op.empty() || (m.cls != TV_NOTICE && m.cls != TV_REQUEST))
            return false;
        route(c, std::move(m));
        return true;
    }
    case tvw::Frame::reply: {
        int verdict = r.u8();
        int status = int(r.u32());
        tvw::Msg m = r.msg();
        if (!r.ok() || !r.at_end() || (verdict != TV_HANDLED && verdict != TV_FAILED && verdict != TV_REJECTED))
            return false;
        settle(c, Tv_state(verdict), status, m);
        return true;
    }
    // The answer goes through the same ordered queue as everything else. Since a client's frames
    // are handled in turn, receiving it also shows that the frames sent earlier have been
    // processed.
    case tvw::Frame::count: {
        if (!r.at_end())
            return false;
        tvw::Writer w(tvw::Frame::count);
        std::uint32_t n = 0;
        for (auto &other : clients)
            n += !other->dead && other.get() != &c;
        w.u32(n);
        queue(c, w);
        return true;
    }
    default:
        return false;
    }
}

void read_from(Client &c)
{
    char buf[65536];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero means that the peer closed its end; it is treated like an error.
    if (n <= 0) {
        c.dead = true;
        return;
    }
    c.in.append(buf, std::size_t(n));
    // One read may bring several frames or only part of one, so complete frames are consumed until
    // the rest is too short.
    while (!c.dead && c.in.size() >= 4) {
        const auto *h = reinterpret_cast<const unsigned char *>(c.in.data());
        // The length prefix is big-endian and does not count its own four bytes: 00 00 01 02 gives
        // 258, so the frame occupies 262 bytes of the buffer.
        std::uint32_t len = std::uint32_t(h[0]) << 24 | std::uint32_t(h[1]) << 16 | std::uint32_t(h[2]) << 8 | h[3];
        if (len == 0 || len > tvw::max_frame) {
            std::fprintf(stderr, "tvbroker: dropping %s: malformed frame\n", c.procid.c_str());
            c.dead = true;
            return;
        }
        if (c.in.size() < 4 + std::size_t(len))
            return;
        std::string body = c.in.substr(4, len);
        c.in.erase(0, 4 + std::size_t(len));
        if (!handle_frame(c, body)) {
            std::fprintf(stderr, "tvbroker: dropping %s: malformed frame\n", c.procid.c_str());
            c.dead = true;
        }
    }
}

// A partial send leaves the remainder in out, which makes serve ask for POLLOUT again.
// MSG_NOSIGNAL turns a vanished peer into an error return.
void write_to(Client &c)
{
    ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        c.dead = true;
        return;
    }
    c.out.erase(0, std::size_t(n));
}

// Held so that a connection can still be taken and closed when descriptors run out: else the
// listener stays readable and the loop spins.
int reserve_fd = -1;

void open_reserve() { reserve_fd = open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Out of descriptors: the waiting connection is refused; false when even that is impossible.
bool refuse_excess(int listener)
{
    // An earlier attempt to reopen the reserve may have failed, so it is tried again first.
    if (reserve_fd < 0)
        open_reserve();
    if (reserve_fd < 0)
        return false;
    // Frees one descriptor, which accept4 can then use to take the connection off the queue.
    close(reserve_fd);
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        close(fd);
    open_reserve();
    std::fprintf(stderr, "tvbroker: out of descriptors: refused a client\n");
    return true;
}

// False when the listener must rest: a connection waits that cannot be taken.
bool accept_client(int listener)
{
    int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return !(errno == EMFILE || errno == ENFILE) || refuse_excess(listener);
    uid_t uid;
    pid_t pid;
    if (!tv_peer_cred(fd, &uid, &pid) || uid != geteuid()) {
        std::fprintf(stderr, "tvbroker: refused a client of user %ld\n", long(uid));
        close(fd);
        return true;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->pid = pid;
    // The counter keeps procids distinct even when the system reuses a pid: the first client with
    // pid 4321 is "1_4321", a later one perhaps "7_4321".
    c->procid = std::to_string(next_client++) + "_" + std::to_string(pid);
    tvw::Writer w(tvw::Frame::welcome);
    w.str(c->procid);
    w.str(default_session);
    // Queued before anything else can be, so the welcome is the first frame a client receives.
    queue(*c, w);
    clients.push_back(std::move(c));
    return true;
}

// Requests held by or sent by a departed client go on or are dropped.
void bury_dead()
{
    for (auto it = clients.begin(); it != clients.end();) {
        if (!(*it)->dead) {
            ++it;
            continue;
        }
        // Copied because erasing the client destroys the original string, which the scan below
        // still needs.
        std::string procid = (*it)->procid;
        close((*it)->fd);
        it = clients.erase(it);
        for (auto p = pending.begin(); p != pending.end();) {
            // Taken first because both branches may erase p; other map iterators stay valid.
            auto next = std::next(p);
            if (p->first.first == procid)
                pending.erase(p);
            else if (p->second.holder == procid)
                offer(p);
            p = next;
        }
    }
}

// Wraps the text in single quotes and writes each inner quote as '\'', so a'b becomes 'a'\''b'.
std::string shell_quote(const std::string &s)
{
    std::string out = "'";
    for (char ch : s)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

int serve(int listener)
{
    open_reserve();
    constexpr int listener_rest_ms = 100;
    bool resting = false;
    for (;;) {
        bury_dead();
        // Slot 0 is the signal pipe, slot 1 the listener, and clients follow from slot 2 in list
        // order. A resting listener is polled for no events, so its waiting connection does not
        // wake the loop.
        std::vector<pollfd> fds = {{signal_pipe[0], POLLIN, 0}, {listener, short(resting ? 0 : POLLIN), 0}};
        // POLLOUT is requested only when output waits; an idle socket is nearly always writable
        // and would make poll return at once.
        for (auto &c : clients)
            fds.push_back({c->fd, short(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        int ready = poll(fds.data(), fds.size(), resting ? listener_rest_ms : -1);
        resting = false;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents)
            return 0;
        if (fds[1].revents & POLLIN)
            resting = !accept_client(listener);
        // Nothing is erased between building fds and this loop, so slots and clients stay in step.
        // A client just accepted sits at the end without a slot, and the bounds check stops before
        // it.
        std::size_t i = 2;
        for (auto &c : clients) {
            if (i >= fds.size())
                break;
            short ev = fds[i++].revents;
            // Hang-ups and errors also go to read_from, where recv reports them and marks the
            // client dead.
            if (ev & (POLLIN | POLLHUP | POLLERR))
                read_from(*c);
            if (!c->dead && (ev & POLLOUT))
                write_to(*c);
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    bool foreground = false;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0)
            foreground = true;
        else if (argv[i][0] != '-' && dir.empty())
            dir = argv[i];
        else {
            std::fprintf(stderr, "usage: tvbroker [-f] [directory]\n");
            return 2;
        }
    }
    if (dir.empty()) {
        dir = tv_default_bus_dir();
        // The umask may have removed owner bits, so the mode is set again, but only on a directory
        // created here. An existing one is left as it is and judged by the check below.
        if (mkdir(dir.c_str(), 0700) == 0 && chmod(dir.c_str(), 0700) != 0)
            std::perror(dir.c_str());
    }
    std::string problem = tv_private_dir_problem(dir, geteuid());
    if (!problem.empty()) {
        std::fprintf(stderr, "tvbroker: refusing %s\n", problem.c_str());
        return 1;
    }
    std::string path = dir + "/bus";
    sockaddr_un addr {};
    // The terminating null must fit too; this check is what makes the strcpy below stay within
    // sun_path.
    if (path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "tvbroker: %s: name too long\n", path.c_str());
        return 1;
    }
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // If something answers, another broker is live and its socket must stay. Otherwise any file
    // left at that path is removed, since bind fails on an existing name.
    if (listener >= 0 && connect(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        std::fprintf(stderr, "tvbroker: a broker already serves %s\n", path.c_str());
        return 1;
    }
    close(listener);
    unlink(path.c_str());
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind creates the socket file under the umask, so 077 leaves it without group or other
    // permissions from the start.
    mode_t old_mask = umask(077);
    bool bound = listener >= 0 && bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    umask(old_mask);
    if (!bound || listen(listener, 64) != 0) {
        std::fprintf(stderr, "tvbroker: %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    // Must exist before the handlers are installed, because note_signal writes to it.
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGHUP, SIGINT, SIGTERM})
        sigaction(sig, &sa, nullptr);
    // Printed only once the socket is listening, so whoever reads the line can connect
    // immediately. The flush must precede the fork, as the parent's _exit writes out no buffered
    // output.
    std::printf("TALVEX_SESSION=%s; export TALVEX_SESSION;\n", shell_quote(path).c_str());
    std::fflush(stdout);
    if (!foreground) {
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("tvbroker: fork");
            return 1;
        }
        if (pid > 0)
            _exit(0);
        setsid();
        // Releasing the inherited stdout lets a shell that captures the output see its end; stderr
        // stays open for messages.
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            close(null);
        }
    }
    int rc = serve(listener);
    unlink(path.c_str());
    return rc;
}
