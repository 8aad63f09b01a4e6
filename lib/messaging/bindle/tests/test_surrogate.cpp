/*
 * Connects proxies to small forked services and checks what connect() returns, which failure text
 * and peer version it leaves, and which warnings it gives. StandIn registers its socket in the
 * parent and forks; the child reads the greeting, lets an Answer play the service's part and reads
 * on until the connection ends. The parent therefore has to hang up, by disconnect() or by
 * deleting the proxy, before it asks for verdict(), which waits for the child's exit status. The
 * later tests cover deletion from within a handler, a service run by another user, start requests
 * and credentials.
 */
#include "bindle.h"
#include "bindle_seeds.h"
#include "bindle_test_base.h"
#include "bindle_test_util.h"
#include "buffer_port.h"
#include "surrogate.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Records every svc_available() call in order, so a test sees both the value and the number of
// reports. The gone flag belongs to the test and must outlive the proxy, because the destructor
// writes to it.
class TestProxy : public Surrogate {
public:
    explicit TestProxy(Notifier *notifier = nullptr, bool *gone = nullptr)
        : Surrogate(notifier, Surrogate_PEER_FLAG), gone_(gone)
    {
        // The handler writes a member after delete_safe(), which is valid only because the
        // deletion waits until the handler has returned. An immediate delete would have set the
        // flag already.
        decoder_register("BYE", [this](MsgRcv *) {
            delete_safe();
            alive_in_handler = gone_ && !*gone_;
        });
    }
    ~TestProxy() override
    {
        if (gone_)
            *gone_ = true;
    }
    const char *svc_name() override { return "test_svc"; }
    int protocol_version() override { return 1; }
    void svc_available(bool success) override { results.push_back(success); }
    std::vector<bool> results;
    bool alive_in_handler = false;

private:
    bool *gone_;
};

// How the stand-in service answers the greeting.
using Answer = std::function<void(Port *)>;

// A service in a child process: takes one connection, checks that the greeting is the known
// one (exit 1 otherwise), answers it and waits for the proxy to hang up.
class StandIn {
public:
    // The socket is registered before the fork, so the parent can connect at once without waiting
    // for the child to get going.
    explicit StandIn(Answer answer)
    {
        bindle_test_base();
        server_ = Transport_make(nullptr, true, NetAddrUnix::any, false);
        EXPECT_TRUE(server_->svc_register());
        pid_ = fork();
        if (pid_ == 0) {
            // Ends the child by SIGALRM if the test never connects or never hangs up; verdict()
            // then gives 128 instead of blocking for good.
            alarm(10);
            auto port = server_->Port_new();
            // The buffer has exactly the length of the expected greeting, so a shorter one that
            // ends in a hang-up gives exit status 2, and other bytes of the same length give 1.
            std::string hello = bindle_hello_bytes();
            std::string got(hello.size(), '\0');
            if (!port || !port->rcv(got.data(), got.size()))
                _exit(2);
            // The answer goes out even if the greeting differs. The proxy is not left waiting, and
            // the difference is told by the exit status alone.
            answer(port.get());
            char rest;
            while (port->rcv(&rest, 1))
                ;
            // _exit() keeps the child from running the destructors and exit handlers of the test
            // process it was copied from.
            _exit(got == hello ? 0 : 1);
        }
    }
    const NetAddr &address() const { return server_->address(); }
    // Blocks until the child has ended and reaps it, so it can be asked once per service. 0 means
    // the greeting matched, and 128 that the child did not exit by itself.
    int verdict()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

private:
    std::unique_ptr<Transport> server_;
    pid_t pid_;
};

void send_on(Port *port, MsgSnd &msg)
{
    msg.snd_via(port);
}

// One row of the handshake table. A peer_version of -1 means that none was received; warnings
// holds the full texts after the "warning: " prefix, in order.
struct HandshakeCase {
    const char *what;
    Answer answer;
    bool connected;
    const char *reason;
    int peer_version;
    std::vector<std::string> warnings;
};

TEST(Surrogate, HandshakeResults)
{
    // Only a response named "HELLO" connects; the same name sent one-way is no answer, so the
    // hang-up after it decides the result. A version is kept even on refusal: "SVC_TOO_OLD" with 3
    // fails, yet leaves peer_version() at 3. An acknowledgement without a version is accepted
    // silently, while "SUR_TOO_OLD" without one gives a warning.
    const std::vector<HandshakeCase> cases = {
        {"acknowledged",
         [](Port *p) {
             MsgSnd ack("HELLO");
             ack.response();
             ack.p_int(5);
             send_on(p, ack);
         },
         true, "no failure", 5, {}},
        {"refused",
         [](Port *p) {
             MsgSndError no("NOAUTH");
             send_on(p, no);
         },
         false, "no authorisation", -1, {}},
        {"service too old",
         [](Port *p) {
             MsgSndError old("SVC_TOO_OLD");
             old.p_int(3);
             send_on(p, old);
         },
         false, "handshake failure", 3, {}},
        {"proxy too old, without a version",
         [](Port *p) {
             MsgSndError old("SUR_TOO_OLD");
             send_on(p, old);
         },
         false, "handshake failure", -1, {"Msg::fail(): message 'SUR_TOO_OLD' too short"}},
        {"said goodbye",
         [](Port *p) {
             MsgSndError bye("DISCONNECT");
             send_on(p, bye);
         },
         false, "disconnect", -1, {}},
        {"refused under an unknown name",
         [](Port *p) {
             MsgSndError odd("NOT_TODAY");
             send_on(p, odd);
         },
         false, "handshake failure", -1, {}},
        {"acknowledged without a version",
         [](Port *p) {
             MsgSnd ack("HELLO");
             ack.response();
             send_on(p, ack);
         },
         true, "no failure", -1, {}},
        {"other major version",
         [](Port *p) {
             std::string bytes = bindle_header(2, 0, 4) + "xxxx";
             p->snd(bytes.data(), bytes.size());
         },
         false, "BINDLE version mismatch", -1, {"Surrogate::connect(): my VMAJOR 1  peer VMAJOR 2"}},
        {"hung up", [](Port *p) { shutdown(p->fd(), SHUT_RDWR); }, false, "rude disconnect", -1, {}},
        {"answered with a one-way message, then hung up",
         [](Port *p) {
             MsgSnd plain("HELLO");
             send_on(p, plain);
             shutdown(p->fd(), SHUT_RDWR);
         },
         false, "rude disconnect", -1, {}},
    };
    for (const HandshakeCase &c : cases) {
        // A new recorder for each row keeps the warnings of one handshake out of the next row's
        // comparison.
        WarningRecorder recorder;
        StandIn service(c.answer);
        TestProxy proxy;
        EXPECT_EQ(proxy.connect(service.address()), c.connected) << c.what;
        EXPECT_STREQ(proxy.connect_fail_str(), c.reason) << c.what;
        EXPECT_EQ(proxy.connected(), c.connected) << c.what;
        EXPECT_EQ(proxy.peer_version(), c.peer_version) << c.what;
        // The vector has one element, so connect() must report exactly once, for failures as well.
        EXPECT_EQ(proxy.results, std::vector<bool>{c.connected}) << c.what;
        // This ends the child's read loop, without which verdict() would wait for the alarm. In
        // the failing rows it is called on a proxy that is already unconnected.
        proxy.disconnect();
        EXPECT_EQ(service.verdict(), 0) << c.what << ": the greeting differs";
        std::vector<std::string> warnings;
        // 9 is the length of "warning: ", so the program name and whatever else precedes the text
        // drop out of the comparison.
        for (const std::string &w : recorder.warnings())
            warnings.push_back(w.substr(w.find("warning: ") + 9));
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

TEST(Surrogate, ServiceNotThere)
{
    std::string base = bindle_test_base();
    // The cast gives both elements the type NetAddr, which the braced list needs to have its type
    // deduced. The second address lies in an existing directory but names a socket nobody made.
    for (const NetAddr &address : {NetAddr::none, static_cast<const NetAddr &>(NetAddrUnix(base.c_str(), "gone.socket"))}) {
        TestProxy proxy;
        EXPECT_FALSE(proxy.connect(address));
        EXPECT_STREQ(proxy.connect_fail_str(), "service not registered");
        EXPECT_FALSE(proxy.connected());
    }
}

TEST(Surrogate, DeleteSafeInAHandlerDeletesAfterIt)
{
    // "BYE" follows the acknowledgement directly, so it may have arrived before the first
    // dispatch().
    StandIn service([](Port *p) {
        MsgSnd ack("HELLO");
        ack.response();
        send_on(p, ack);
        MsgSnd bye("BYE");
        send_on(p, bye);
    });
    NotifierPoll notifier;
    bool gone = false;
    // Allocated with new because delete_safe() ends its life; the test must not delete it, nor
    // touch it once gone is set.
    auto *proxy = new TestProxy(&notifier, &gone);
    ASSERT_TRUE(proxy->connect(service.address()));
    bool fallout = false;
    // Stops as soon as the destructor has set the flag; ten rounds are the limit if it never does.
    for (int i = 0; i < 10 && !gone; ++i)
        notifier.dispatch(&fallout);
    EXPECT_TRUE(gone);
    // Nothing calls disconnect() here. The child gets to its exit only because deleting the proxy
    // closes the connection.
    EXPECT_EQ(service.verdict(), 0);
}

TEST(Surrogate, ServerOfAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the service as nobody";
    bindle_test_base();
    char tmpl[] = "/tmp/bindle_nobody_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // mkdtemp() makes the directory for its owner alone, but the child must create its socket
    // there under another user id.
    chmod(dir.c_str(), 0777);
    NetAddrUnix address(dir.c_str(), "nobody.socket");
    std::string path = address.full_path();
    // Unlike StandIn, this service registers after the fork, once it has changed its user. The
    // pipe tells the parent when the socket is there to connect to.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        // The group has to be changed first: after setuid() the process no longer has the right to
        // do it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        auto server = Transport_make(nullptr, true, address, false);
        if (!server->svc_register())
            _exit(4);
        (void)!write(ready[1], "r", 1);
        auto port = server->Port_new();
        char c;
        while (port && port->rcv(&c, 1))
            ;
        _exit(0);
    }
    // With the parent's write end closed, read() returns 0 if the child exits early, instead of
    // waiting for a byte that cannot come.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    TestProxy proxy;
    EXPECT_FALSE(proxy.connect(address));
    // The child sends nothing at all, so this refusal comes from the proxy's own look at the peer,
    // not from a "NOAUTH" reply.
    EXPECT_STREQ(proxy.connect_fail_str(), "no authorisation");
    EXPECT_FALSE(proxy.connected());
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::filesystem::remove_all(dir);
}

TEST(Surrogate, ConnectFailTexts)
{
    EXPECT_STREQ(connect_fail_text(ConnectFail::wait_failure), "wait(2) failure");
    EXPECT_STREQ(connect_fail_text(ConnectFail::cannot_auto_start), "cannot auto-start server");
    EXPECT_STREQ(connect_fail_text(ConnectFail::no_sm), "cannot get to 'sm'");
    // A value outside the enumeration gets a general text.
    EXPECT_STREQ(connect_fail_text(static_cast<ConnectFail>(42)), "unknown reason");
}

} // namespace

namespace {

class AutoProxy : public Surrogate {
public:
    explicit AutoProxy(unsigned flags) : Surrogate(nullptr, flags) {}
    const char *svc_name() override { return "test_svc"; }
    int protocol_version() override { return 1; }
};

// Three settings give two warnings: executable and argv are dropped on a proxy that does not
// auto-start, while the environment entry is kept, joined as "HOME=/home/u".
TEST(Surrogate, StartRequestOnlyOnAutoStartingProxies)
{
    WarningRecorder recorder;
    AutoProxy plain(0);
    plain.auto_start_executable("/bin/svc");
    plain.auto_start_argv({"/bin/svc", "test_svc"});
    plain.auto_start_env("HOME", "/home/u");
    ASSERT_EQ(recorder.warnings().size(), 2u);
    EXPECT_NE(recorder.warnings()[0].find(
                  "Surrogate::auto_start_executable(): Surrogate not auto-starting -- executable ignored"),
              std::string::npos);
    EXPECT_NE(recorder.warnings()[1].find("Surrogate::auto_start_argv(): Surrogate not auto-starting -- argv ignored"),
              std::string::npos);
    EXPECT_FALSE(plain.start_request().executable);
    EXPECT_TRUE(plain.start_request().argv().empty());
    EXPECT_EQ(plain.start_request().env(), std::list<std::string>{"HOME=/home/u"});

    recorder.clear();
    AutoProxy starting(Surrogate_AUTO_START);
    starting.auto_start_argv({"/bin/old"});
    // A later argv replaces the earlier one as a whole; "/bin/old" must not remain in front.
    starting.auto_start_argv({"/bin/svc", "test_svc"});
    starting.auto_start_executable("/bin/svc");
    EXPECT_TRUE(recorder.warnings().empty());
    EXPECT_EQ(starting.start_request().argv(), (std::vector<std::string>{"/bin/svc", "test_svc"}));
    EXPECT_EQ(starting.start_request().executable.value_or(""), "/bin/svc");
}

// A credential the proxy makes for itself is attached like one the program gives: a second
// one is refused. Run in a fresh process, so the process-wide style is still unset.
TEST(SurrogateDeathTest, MadeCredentialIsAttached)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Bindle::bindle.auth_style(Auth_NULL);
            AutoProxy proxy(0);
            if (proxy.auth() && proxy.auth()->style() == Auth_NULL) {
                // Reached only if the proxy has made its own credential of this style. Otherwise
                // the block ends in exit(0), which does not count as a death, and the test fails.
                AuthNULL other;
                proxy.auth(&other);
            }
            std::exit(0);
        },
        "Messenger::auth\\(Auth \\*\\) can only be called once");
}

} // namespace
