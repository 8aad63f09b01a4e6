/*
 * Checks that the bindle record types come back unchanged after being encoded into an outgoing
 * message and decoded from an incoming one, and that a decoder refuses counts the message cannot
 * hold. No port takes part: received() copies the finished message in memory and moves the read
 * cursor past the credential, so decoding starts at the first argument. A decoder that reads too
 * little shows through more(), one that runs past the end through erroneous().
 */
#include "bindle_seeds.h"
#include "exe_info.h"
#include "msg.h"

#include <gtest/gtest.h>

namespace {

MsgRcv received(MsgSnd &out)
{
    MsgRcv in;
    in.copy(out);
    in.prepare();
    in.skip_int(); // credential
    return in;
}

TEST(ExeInfo, AddEnvReplacesOnlyTheSameName)
{
    ExeInfo info;
    info.add_env("PATH", "/bin");
    info.add_env("PATHS", "longer");
    info.add_env("PATH", "/usr/bin");
    info.add_env("EMPTY", nullptr);
    // A new name goes to the front, a known one keeps its place and only changes its value: PATH
    // stays last although it was set again after PATHS. The comparison has to take in the whole
    // name, or PATH would also hit PATHS.
    EXPECT_EQ(info.env(), (std::list<std::string>{"EMPTY=", "PATHS=longer", "PATH=/usr/bin"}));
}

TEST(ExeInfo, RoundTripReversesTheEnvironment)
{
    ExeInfo info;
    info.service = "orx_scribed";
    info.set_executable("/lib/scribed");
    info.pid = 42;
    info.qualifier = "orx_scribed";
    info.flags = 0x10;
    info.set_argv({"/lib/scribed", "orx_scribed"});
    info.add_env("A", "1");
    info.add_env("B", "2");
    MsgSnd out("SM_SVC_ADDRESS_OR_AUTO_START");
    info.encode(out);
    MsgRcv in = received(out);
    ExeInfo back(in);
    EXPECT_FALSE(in.erroneous());
    EXPECT_FALSE(in.more());
    EXPECT_EQ(back.service, info.service);
    EXPECT_EQ(back.executable, info.executable);
    EXPECT_EQ(back.pid, 42);
    EXPECT_EQ(back.qualifier, info.qualifier);
    EXPECT_EQ(back.flags, 0x10u);
    EXPECT_EQ(back.argv(), info.argv());
    EXPECT_EQ(info.env(), (std::list<std::string>{"B=2", "A=1"}));
    // The list travels front to back and each decoded entry is again put in front: B=2 arrives
    // first, then A=1 lands before it.
    EXPECT_EQ(back.env(), (std::list<std::string>{"A=1", "B=2"}));
}

TEST(ExeInfo, WithoutEnvironmentForAnotherMachine)
{
    ExeInfo info;
    info.service = "svc";
    info.add_env("TOKEN", "secret");
    MsgSnd out("SM_SVC_ADDRESS_OR_AUTO_START");
    info.encode(out, false);
    MsgRcv in = received(out);
    ExeInfo decoded(in);
    EXPECT_TRUE(decoded.env().empty());
    EXPECT_EQ(decoded.service.value_or(""), "svc");
    EXPECT_FALSE(in.more());
}

TEST(ExeInfo, CountsLargerThanTheMessageAreErroneous)
{
    // One string follows the count. With 3 the reading fails at the second string; 0xFFFFFFFF must
    // fail too, without room being made for that many.
    for (unsigned count : {0xFFFFFFFFu, 3u}) {
        MsgSnd out("SM_SVC_ADDRESS_OR_AUTO_START");
        out.p_zstr("svc");
        out.p_zstr("/bin/x");
        out.p_int(0);
        out.p_zstr(nullptr);
        out.p_uint(0);
        out.p_uint(count);
        out.p_zstr("only one");
        MsgRcv in = received(out);
        ExeInfo info;
        EXPECT_FALSE(info.decode(in)) << count;
        EXPECT_TRUE(in.erroneous()) << count;
        EXPECT_TRUE(info.argv().size() <= 1) << count;
    }
}

TEST(ClientInfo, RoundTrip)
{
    ClientInfo c;
    c.name = "svc";
    c.address = NetAddrUnix("/tmp", "svc.socket");
    c.pid = 7;
    c.program = "prog";
    c.flags = 2;
    MsgSnd out("DUMP");
    c.encode(out);
    MsgRcv in = received(out);
    ClientInfo back(in);
    EXPECT_FALSE(in.erroneous());
    EXPECT_EQ(back.name, c.name);
    // A qualifier left unset has to come back unset, not as an empty string.
    EXPECT_FALSE(back.qualifier);
    EXPECT_STREQ(back.address.str(), c.address.str());
    EXPECT_EQ(back.pid, 7);
    EXPECT_EQ(back.program, c.program);
    EXPECT_EQ(back.flags, 2);
}

} // namespace

namespace {

TEST(SmDump, RoundTripAndGiantCount)
{
    SmDump dump;
    dump.clients.emplace_back().name = "a";
    dump.services.emplace_back().name = "b";
    dump.services.emplace_back().name = "c";
    dump.second = true;
    MsgSnd out("DUMP");
    dump.encode(out);
    MsgRcv in = received(out);
    SmDump back;
    ASSERT_TRUE(back.decode(in));
    EXPECT_EQ(back.clients.size(), 1u);
    ASSERT_EQ(back.services.size(), 2u);
    EXPECT_EQ(back.services[1].name, "c");
    EXPECT_FALSE(back.first);
    EXPECT_TRUE(back.second);

    MsgSnd giant("DUMP");
    // The first word is the number of clients, and the message ends right after it.
    giant.p_uint(0xFFFFFFFFu);
    MsgRcv g = received(giant);
    EXPECT_FALSE(SmDump().decode(g));
    EXPECT_TRUE(g.erroneous());
}

} // namespace
