#include "bindle_pair.h"
#include "bindle_test_util.h"
#include "surrogate_sm.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>

namespace {

// A service manager in a child process: one client, services kept by name.
void stand_in_sm(Port *port)
{
    PortMessenger m(port, Auth_NONE);
    std::map<std::string, std::string> services;
    m.decoder_register("HELLO", [&m](MsgRcv *msg) {
        msg->ignore_rest();
        MsgSnd ack(&m, "HELLO");
        m.reply(ack);
    });
    m.decoder_register("SM_SVC_REGISTER", [&](MsgRcv *msg) {
        const char *name = msg->p_zstr();
        NetAddr where(*msg);
        msg->ignore_rest();
        services[name ? name : ""] = where.str() ? where.str() : "";
    });
    m.decoder_register("SM_SVC_ADDRESS", [&](MsgRcv *msg) {
        const char *name = msg->p_zstr();
        msg->ignore_rest();
        MsgSnd answer(&m, "SM_SVC_ADDRESS");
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
        m.send(answer);
    });
    m.decoder_register("SYNCHRONOUS_HALT", [&](MsgRcv *) {
        MsgSnd answer(&m, "SYNCHRONOUS_HALT");
        answer.p_int(getpid());
        m.reply(answer);
        _exit(0);
    });
    while (m.connected() && m.handle_next())
        ;
}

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
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        auto port = server->Port_new();
        if (port)
            stand_in_sm(port.get());
        _exit(1);
    }
    TestSM sm;
    ASSERT_TRUE(sm.connect()) << sm.connect_fail_str();
    NetAddrUnix where(base.c_str(), "svc.socket");
    sm.svc_register("svc", 12, "svc", where);
    EXPECT_STREQ(sm.svc_address("svc", 0, "svc", 0).str(), where.str());
    EXPECT_EQ(sm.svc_address("missing", 0, nullptr, 0), NetAddr::none);
    sm.dump();
    pollfd p{sm.port()->fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    sm.handle_message(sm.auth_style());
    EXPECT_EQ(sm.dumped, 1u);
    EXPECT_TRUE(sm.synchronous_halt());
    EXPECT_FALSE(sm.connected());
    signal(SIGCHLD, old);
}

TEST(SurrogateSM, InapplicableFlagsAndNoManager)
{
    bindle_test_base();
    WarningRecorder recorder;
    SurrogateSM sm(nullptr, 0x20 | Surrogate_PEER_FLAG);
    ASSERT_EQ(recorder.warnings().size(), 1u);
    EXPECT_NE(recorder.warnings()[0].find("SurrogateSM::SurrogateSM(): inapplicable flags ignored"), std::string::npos);
    EXPECT_FALSE(sm.connect());
    EXPECT_STREQ(sm.connect_fail_str(), "service not registered");
    EXPECT_TRUE(sm.worth_trying_again());
}

} // namespace
