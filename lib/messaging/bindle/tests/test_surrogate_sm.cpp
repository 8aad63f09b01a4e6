/*
 * Tests the service manager's proxy, and a service proxy's look-up through the manager, against a
 * forked process that plays the manager. The parent registers a transport and stand_in_sm() forks;
 * the child then runs serve() for one client after another, handing on the same map, so a name
 * registered by one client is found by the next. Since clients are served in turn, a proxy has to
 * drop its link before another can get through the handshake.
 */
#include "bindle_pair.h"
#include "bindle_test_util.h"
#include "surrogate_sm.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>

namespace {

// How the stand-in answers "SYNCHRONOUS_HALT"; set before it is forked.
enum class HaltAnswer { exits, wrong_name, stays };
HaltAnswer halt_answer = HaltAnswer::exits;

// A service manager in a child process: clients one after the other, services kept by name.
// It also serves as a plain service: it acknowledges every greeting.
void serve(Port *port, std::map<std::string, std::string> &services)
{
    PortMessenger m(port, Auth_NONE);
    // The fields of the greeting are skipped unread, and the acknowledgement carries no version,
    // which a proxy accepts.
    m.decoder_register("HELLO", [&m](MsgRcv *msg) {
        msg->ignore_rest();
        MsgSnd ack(&m, "HELLO");
        m.reply(ack);
    });
    // Registration gets no reply. A client learns that it has been handled from the answer to a
    // later request on the same connection.
    m.decoder_register("SM_SVC_REGISTER", [&](MsgRcv *msg) {
        const char *name = msg->p_zstr();
        // Reads the address from where the name ended, so the two must be taken in this order.
        NetAddr where(*msg);
        msg->ignore_rest();
        // A name registered again replaces its address; a null name is filed under the empty one.
        services[name ? name : ""] = where.str() ? where.str() : "";
    });
    m.decoder_register("SM_SVC_ADDRESS", [&](MsgRcv *msg) {
        const char *name = msg->p_zstr();
        msg->ignore_rest();
        MsgSnd answer(&m, "SM_SVC_ADDRESS");
        // find() adds nothing for an unknown name, so look-ups do not change what a later dump
        // lists. The answer then carries the address as it was default-constructed.
        auto found = services.find(name ? name : "");
        NetAddr where;
        if (found != services.end())
            where.parse(found->second.c_str());
        where.encode(answer);
        m.reply(answer);
    });
    m.decoder_register("SM_DUMP", [&](MsgRcv *) {
        SmDump d;
        for (const auto &s : services)
            d.services.emplace_back().name = s.first;
        MsgSnd answer(&m, "DUMP");
        d.encode(answer);
        // Sent as a message of its own rather than as a reply, so the client meets it in its
        // normal message handling.
        m.send(answer);
    });
    m.decoder_register("SYNCHRONOUS_HALT", [&](MsgRcv *) {
        // Both forms carry the process id; only the name differs. With "stays" the reply is
        // correct but the process goes on serving.
        MsgSnd answer(&m, halt_answer == HaltAnswer::wrong_name ? "DUMP" : "SYNCHRONOUS_HALT");
        answer.p_int(getpid());
        m.reply(answer);
        if (halt_answer == HaltAnswer::exits)
            _exit(0);
    });
    // Returns when the client has gone, which lets stand_in_sm() take the next one.
    while (m.connected() && m.handle_next())
        ;
}

// Forks the stand-in on a registered server transport; its exit ends with the test binary.
pid_t stand_in_sm(Transport &server)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        std::map<std::string, std::string> services;
        // A connection that could not be accepted uses up a turn as well. The _exit() after the
        // loop keeps the child from running on into the rest of the test.
        for (int client = 0; client < 8; ++client)
            if (auto port = server.Port_new())
                serve(port.get(), services);
        _exit(1);
    }
    return pid;
}

class TestProxy : public Surrogate {
public:
    TestProxy() : Surrogate(nullptr, 0) {}
    const char *svc_name() override { return "test_svc"; }
    int protocol_version() override { return 1; }
};

// Overriding dump(const SmDump &) would hide the base class's dump() without arguments, which
// sends the request; the using-declaration keeps both callable.
class TestSM : public SurrogateSM {
public:
    TestSM() : SurrogateSM(nullptr, 0) {}
    using SurrogateSM::dump;
    void dump(const SmDump &d) override { dumped = d.services.size(); }
    size_t dumped = 0;
};

TEST(SurrogateSM, RegisterLookUpDumpAndHalt)
{
    std::string base = bindle_test_base();
    auto server = Transport_make(nullptr, true, SurrogateSM::address(), false);
    ASSERT_TRUE(server->svc_register());
    EXPECT_EQ(std::string(server->address().full_path()), base + "/bindle.sm.socket");
    auto old = signal(SIGCHLD, SIG_IGN); // the halted stand-in leaves no zombie
    stand_in_sm(*server);
    TestSM sm;
    ASSERT_TRUE(sm.connect()) << sm.connect_fail_str();
    NetAddrUnix where(base.c_str(), "svc.socket");
    sm.svc_register("svc", 12, "svc", where);
    // Also shows that the registration, which has no reply, was handled before this request.
    EXPECT_STREQ(sm.svc_address("svc", 0, "svc", 0).str(), where.str());
    EXPECT_EQ(sm.svc_address("missing", 0, nullptr, 0), NetAddr::none);
    // Only asks for the dump. The answer is awaited with poll() for up to 5 seconds and then
    // delivered to the override by handle_message().
    sm.dump();
    pollfd p{sm.port()->fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    sm.handle_message(sm.auth_style());
    // "svc" is the only entry; the look-up of "missing" left none behind.
    EXPECT_EQ(sm.dumped, 1u);
    EXPECT_TRUE(sm.synchronous_halt());
    EXPECT_FALSE(sm.connected());
    signal(SIGCHLD, old);
}

TEST(SurrogateSM, HaltThatFails)
{
    struct Case {
        HaltAnswer answer;
        std::string warning;
    };
    const Case cases[] = {
        {HaltAnswer::wrong_name, "SurrogateSM::synchronous_halt(): bad reply 'DUMP'"},
        {HaltAnswer::stays, "SurrogateSM::synchronous_halt(): 'tlbindle_svc_mgr' (pid %d) is still around after 5 "
                            "seconds"},
    };
    bindle_test_base();
    auto old = signal(SIGCHLD, SIG_IGN);
    for (const Case &c : cases) {
        // Each round registers the same address anew, which works because the transport of the
        // round before has ended with its loop body.
        auto server = Transport_make(nullptr, true, SurrogateSM::address(), false);
        ASSERT_TRUE(server->svc_register());
        halt_answer = c.answer;
        pid_t pid = stand_in_sm(*server);
        // Restored right after the fork, so an assertion that leaves the test early does not pass
        // the setting on to later tests.
        halt_answer = HaltAnswer::exits;
        WarningRecorder recorder;
        TestSM sm;
        ASSERT_TRUE(sm.connect()) << sm.connect_fail_str();
        EXPECT_FALSE(sm.synchronous_halt());
        std::string expected = c.warning;
        if (auto at = expected.find("%d"); at != std::string::npos)
            expected.replace(at, 2, std::to_string(pid));
        ASSERT_EQ(recorder.warnings().size(), 1u);
        EXPECT_NE(recorder.warnings()[0].find(expected), std::string::npos) << recorder.warnings()[0];
        kill(pid, SIGTERM);
    }
    signal(SIGCHLD, old);
}

TEST(Surrogate, FindsTheServiceThroughTheManager)
{
    std::string base = bindle_test_base();
    auto old = signal(SIGCHLD, SIG_IGN);
    auto manager = Transport_make(nullptr, true, SurrogateSM::address(), false);
    ASSERT_TRUE(manager->svc_register());
    stand_in_sm(*manager);
    auto service = Transport_make(nullptr, true, NetAddrUnix::any, false);
    ASSERT_TRUE(service->svc_register());
    pid_t service_pid = stand_in_sm(*service);

    {
        // The stand-in serves one client at a time: this proxy's manager link goes with it.
        TestProxy unknown;
        EXPECT_FALSE(unknown.connect(0, "test_svc"));
        EXPECT_STREQ(unknown.connect_fail_str(), "service not registered");
    }

    TestSM sm;
    ASSERT_TRUE(sm.connect());
    sm.svc_register("test_svc", 0, "test_svc", service->address());
    // Frees the manager for the next client; the registered name stays in the child's map.
    sm.disconnect();
    TestProxy proxy;
    EXPECT_TRUE(proxy.connect(0, "test_svc")) << proxy.connect_fail_str();
    EXPECT_TRUE(proxy.connected());
    TestSM halter;
    ASSERT_TRUE(halter.connect()) << "the proxy has given up its manager link";
    EXPECT_TRUE(halter.synchronous_halt());
    kill(service_pid, SIGTERM);
    signal(SIGCHLD, old);
}

TEST(Surrogate, NoManagerRunning)
{
    bindle_test_base();
    // The two warnings come from the inside out: first the failed start, then the look-up that
    // needed it. The proxy itself still reports only that the service is not registered.
    WarningRecorder recorder;
    TestProxy proxy;
    EXPECT_FALSE(proxy.connect(0, "test_svc"));
    EXPECT_STREQ(proxy.connect_fail_str(), "service not registered");
    // This binary has no run directory: the manager cannot be started.
    ASSERT_EQ(recorder.warnings().size(), 2u);
    EXPECT_NE(recorder.warnings()[0].find("SurrogateSM::start(): app hasn't initialized run diretory nor is "
                                          "$_TLBINDLE_SM_PATH set"),
              std::string::npos);
    EXPECT_NE(recorder.warnings()[1].find("Surrogate::get_sm(): cannot connect to 'sm' -- cannot auto-start server"),
              std::string::npos);
}

TEST(SurrogateSM, InapplicableFlagsAndNoManager)
{
    bindle_test_base();
    WarningRecorder recorder;
    // Two unsuitable flags give a single warning, and the object remains usable.
    SurrogateSM sm(nullptr, 0x20 | Surrogate_PEER_FLAG);
    ASSERT_EQ(recorder.warnings().size(), 1u);
    EXPECT_NE(recorder.warnings()[0].find("SurrogateSM::SurrogateSM(): inapplicable flags ignored"), std::string::npos);
    EXPECT_FALSE(sm.connect());
    EXPECT_STREQ(sm.connect_fail_str(), "service not registered");
    // Having found no manager counts as a failure that another connect() may overcome.
    EXPECT_TRUE(sm.worth_trying_again());
    // The service proxy's forms ignore the process id and qualifier.
    EXPECT_FALSE(sm.connect(nullptr, 12, "svc"));
    EXPECT_STREQ(sm.connect_fail_str(), "service not registered");
    EXPECT_FALSE(sm.connect(12, "svc"));
    EXPECT_STREQ(sm.connect_fail_str(), "service not registered");
}

} // namespace
