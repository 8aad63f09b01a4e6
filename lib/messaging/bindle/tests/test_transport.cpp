/*
 * Exercises streams and datagrams over Unix and Internet sockets, mostly with both ends in this
 * process. connect_pair() registers a server, connects a client to the address the server ended up
 * with and accepts it; the tests then pass messages or raw bytes between the two ports.
 * close_pair() ends the ports before their transports, after which a test can check that the
 * socket file is gone. Failures show as a null port or a false result, with the reason in the
 * transport's error().
 */
#include "bindle_test_base.h"
#include "bindle_test_util.h"
#include "msg.h"
#include "transport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Members are destroyed in reverse order, so the ports go before the transports even when a failed
// assertion leaves a test without close_pair().
struct Connection {
    std::unique_ptr<Transport> server, client;
    std::unique_ptr<Port> server_port, client_port;
};

// One thread can do both ends because connect() completes against the listening socket's queue;
// accepting first would block. The checks are EXPECT rather than ASSERT since ASSERT cannot be
// used in a function that returns a value.
Connection connect_pair(const NetAddr &where)
{
    Connection c;
    c.server = Transport_make(nullptr, true, where, false);
    EXPECT_TRUE(c.server->svc_register()) << c.server->error();
    // The address is read after registration, when "any" has been replaced by a real one.
    c.client = Transport_make("socket", false, c.server->address(), false);
    c.client_port = c.client->Port_new();
    EXPECT_TRUE(c.client_port) << c.client->error();
    c.server_port = c.server->Port_new();
    EXPECT_TRUE(c.server_port) << c.server->error();
    return c;
}

// The transports end here rather than with the test's scope, so the caller can look for leftover
// files straight afterwards.
void close_pair(Connection &c)
{
    c.server_port.reset();
    c.client_port.reset();
    c.server.reset();
    c.client.reset();
}

TEST(TransportUnix, ServerWithoutPathListensInTheBaseDirectory)
{
    std::string base = bindle_test_base();
    Connection c = connect_pair(NetAddrUnix::any);
    // Copied into a string because the server is destroyed before the last check uses the path.
    std::string path = c.server->address().full_path();
    // The process id and the listening descriptor make up the name: process 1234 with descriptor 5
    // would give "bindle.1234.5.socket".
    std::string expected = base + "/bindle." + std::to_string(getpid()) + "." +
                           std::to_string(c.server->server_fd()) + ".socket";
    EXPECT_EQ(path, expected);
    EXPECT_TRUE(std::filesystem::is_socket(path));
    EXPECT_TRUE(c.server_port->has_peer_cred());
    // Both ends belong to this process, so the peer's credentials are its own.
    EXPECT_EQ(c.server_port->peer_uid(), getuid());
    EXPECT_EQ(c.server_port->peer_pid(), getpid());

    MsgSnd hello("HELLO");
    hello.p_zstr("over the socket");
    ASSERT_TRUE(hello.snd_via(c.client_port.get()));
    MsgRcv got;
    ASSERT_TRUE(got.rcv_via(c.server_port.get()));
    EXPECT_TRUE(got.is("HELLO"));
    // Every message read here has an integer ahead of its first argument, which must be skipped
    // before the string can be read.
    got.skip_int();
    EXPECT_STREQ(got.p_zstr(), "over the socket");
    close_pair(c);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket file goes with its transport";
}

TEST(TransportUnix, ClientHasOnePort)
{
    bindle_test_base();
    Connection c = connect_pair(NetAddrUnix::any);
    // The client's first port is still open. The refusal is a null pointer with a reason in
    // error(), and the existing connection is left alone.
    EXPECT_EQ(c.client->Port_new(), nullptr);
    EXPECT_STREQ(c.client->error(), "Transport::Port_new(): client can have only one port");
    auto nowhere = Transport_make(nullptr, false, NetAddr::none, false);
    EXPECT_EQ(nowhere->Port_new(), nullptr);
    EXPECT_STREQ(nowhere->error(), "Transport::Port_new(): no address specified");
    close_pair(c);
}

TEST(TransportUnix, PeerGoneDisconnectsThePort)
{
    bindle_test_base();
    WarningRecorder rec;
    Connection c = connect_pair(NetAddrUnix::any);
    c.server_port.reset();
    MsgRcv got;
    // Reading from a lost peer succeeds: the receiver is given a "RUDE_DISCONNECT" message that
    // nobody sent. The port is then marked as disconnected, so the next send is dropped with a
    // warning.
    ASSERT_TRUE(got.rcv_via(c.client_port.get()));
    EXPECT_TRUE(got.is("RUDE_DISCONNECT"));
    EXPECT_TRUE(c.client_port->disconnected());
    MsgSnd late("LATE");
    EXPECT_FALSE(late.snd_via(c.client_port.get()));
    ASSERT_FALSE(rec.warnings().empty());
    EXPECT_NE(rec.warnings().back().find("MsgSnd::snd_via(): no port -- msg 'LATE' dropped"), std::string::npos);
    close_pair(c);
}

// A non-blocking sender whose peer reads slowly still puts every byte of each message on the
// connection, in order.
TEST(TransportUnix, MessagesLargerThanTheSocketBufferArriveWhole)
{
    bindle_test_base();
    Connection c = connect_pair(NetAddrUnix::any);
    ASSERT_TRUE(c.client_port->non_blocking(true));
    // 4 << 20 is 4194304 bytes, meant to overfill the socket buffer. The 3-byte message behind it
    // shows that the boundary between messages holds.
    const size_t sizes[] = {4 << 20, 3, 300000};
    std::vector<std::string> payloads;
    for (size_t size : sizes) {
        std::string data(size, '\0');
        // The pattern repeats every 253 bytes, which divides no power of two, so a block lost or
        // moved by 4096 bytes, say, shows up in the comparison. Adding the size makes the payloads
        // differ from one another.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>(i % 253 + size);
        payloads.push_back(std::move(data));
    }
    // Sending needs its own thread: the large message cannot be finished until the other end
    // reads.
    std::thread sender([&] {
        for (const auto &data : payloads) {
            MsgSnd m("PART");
            m.p_bytes(data.data(), static_cast<uint32_t>(data.size()));
            EXPECT_TRUE(m.snd_via(c.client_port.get())) << data.size();
        }
    });
    for (const auto &data : payloads) {
        // The pause of 20 ms gives the sender time to fill the buffer and run into a write that
        // would block.
        usleep(20000);
        MsgRcv got;
        ASSERT_TRUE(got.rcv_via(c.server_port.get()));
        ASSERT_TRUE(got.is("PART")) << data.size();
        got.skip_int();
        int n = 0;
        const unsigned char *bytes = got.p_bytes(n);
        ASSERT_EQ(n, static_cast<int>(data.size()));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const char *>(bytes))) << data.size();
    }
    sender.join();
    close_pair(c);
}

TEST(TransportUnix, ConnectToMissingSocketFails)
{
    std::string base = bindle_test_base();
    NetAddr gone;
    // Parsing only takes the path over; that no socket exists there is noticed when Port_new()
    // tries to connect.
    gone.parse(("UN:" + base + "/nobody.socket").c_str());
    auto client = Transport_make(nullptr, false, gone, false);
    EXPECT_EQ(client->Port_new(), nullptr);
    EXPECT_STREQ(client->error(), "Transport::get_port_clt(): connect() failed -- No such file or directory");
}

TEST(TransportUnix, Datagrams)
{
    std::string base = bindle_test_base();
    NetAddrUnix where(base.c_str(), "dgram.socket");
    auto server = Transport_make(nullptr, true, where, true);
    // A datagram server is not registered: Port_new() binds the socket, and has to do so before
    // the client sends.
    auto bound = server->Port_new();
    ASSERT_TRUE(bound) << server->error();
    EXPECT_EQ(server->Port_new(), nullptr);
    EXPECT_STREQ(server->error(), "Transport::Port_new(): connectionless client can have only one port");
    auto client = Transport_make(nullptr, false, where, true);
    auto out = client->Port_new();
    ASSERT_TRUE(out) << client->error();
    ASSERT_TRUE(out->cl_snd("announce", 8, where));
    char buf[64];
    EXPECT_EQ(bound->cl_rcv(buf, sizeof buf), 8);
    EXPECT_EQ(std::string(buf, 8), "announce");
    // With nothing waiting, a non-blocking read gives -1. That must not be taken for a lost
    // connection, or an idle port would be closed.
    ASSERT_TRUE(bound->non_blocking(true));
    EXPECT_EQ(bound->cl_rcv(buf, sizeof buf), -1);
    EXPECT_FALSE(bound->disconnected()) << "nothing waiting is no error";
    out.reset();
    bound.reset();
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(where.full_path()));
}

// Sockets in a directory whose path is longer than a socket address holds: streams and
// datagrams work there; a name that is too long by itself is refused with a pointer to TMPDIR.
TEST(TransportUnix, PathsLongerThanASocketAddress)
{
    // The two directory names with their slashes are 122 characters long, which is more than the
    // 108 of a Unix socket address even before the base directory and file name are added.
    const std::string dir = bindle_test_base() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(dir);
    NetAddrUnix stream(dir.c_str(), "stream.socket");
    ASSERT_GT(std::strlen(stream.full_path()), 108u);
    Connection c = connect_pair(stream);
    ASSERT_TRUE(c.client_port && c.server_port);
    ASSERT_TRUE(c.client_port->snd("ping", 4));
    char buf[8];
    ASSERT_TRUE(c.server_port->rcv(buf, 4));
    EXPECT_EQ(std::string(buf, 4), "ping");
    // The socket file must be at the full path, however the long directory was got round.
    EXPECT_TRUE(std::filesystem::exists(stream.full_path()));
    close_pair(c);
    EXPECT_FALSE(std::filesystem::exists(stream.full_path()));

    NetAddrUnix dgram(dir.c_str(), "dgram.socket");
    auto server = Transport_make(nullptr, true, dgram, true);
    auto bound = server->Port_new();
    ASSERT_TRUE(bound) << server->error();
    auto client = Transport_make(nullptr, false, dgram, true);
    auto out = client->Port_new();
    ASSERT_TRUE(out) << client->error();
    ASSERT_TRUE(out->cl_snd("announce", 8, dgram));
    char got[16];
    EXPECT_EQ(bound->cl_rcv(got, sizeof got), 8);
    out.reset();
    bound.reset();
    server.reset();
    client.reset();

    // 120 characters are too many for the file name alone, so no shorter way of naming the
    // directory can help.
    NetAddrUnix named(dir.c_str(), std::string(120, 'n').c_str());
    auto refused = Transport_make(nullptr, true, named, false);
    EXPECT_FALSE(refused->svc_register());
    EXPECT_NE(std::string(refused->error()).find("too long for a socket address (set TMPDIR"), std::string::npos)
        << refused->error();
    // Removing the outer directory takes the inner one with it.
    std::filesystem::remove_all(bindle_test_base() + "/" + std::string(60, 'd'));
}

// Internet transports exist only while the program allows them.
class TransportInet : public ::testing::Test {
protected:
    // The permission is shared by the whole process, so it is withdrawn after every test,
    // including one that ended at a failed assertion.
    void TearDown() override { Transport::enable_internet(false); }
};

TEST_F(TransportInet, RefusedUnlessEnabled)
{
    // Making the transport succeeds; the permission is checked when it is used, in svc_register()
    // for a server and in Port_new() for a client.
    auto server = Transport_make(nullptr, true, NetAddrInet::any, false);
    EXPECT_FALSE(server->svc_register());
    EXPECT_STREQ(server->error(), "Transport: Internet connections are not enabled");
    auto client = Transport_make(nullptr, false, NetAddrInet("127.0.0.1", 9), false);
    EXPECT_EQ(client->Port_new(), nullptr);
    EXPECT_STREQ(client->error(), "Transport: Internet connections are not enabled");
}

TEST_F(TransportInet, ServerOnLoopbackRewritesItsAddress)
{
    Transport::enable_internet(true);
    Connection c = connect_pair(NetAddrInet::any);
    const NetAddr &a = c.server->address();
    EXPECT_GT(a.port(), 0);
    EXPECT_EQ(std::string(a.str()), "IN:" + std::to_string(a.port()) + ":127.0.0.1");
    // An Internet socket does not tell the peer's user or process, unlike a Unix one.
    EXPECT_FALSE(c.server_port->has_peer_cred());
    MsgSnd m("PING");
    ASSERT_TRUE(m.snd_via(c.client_port.get()));
    MsgRcv r;
    ASSERT_TRUE(r.rcv_via(c.server_port.get()));
    EXPECT_TRUE(r.is("PING"));
    close_pair(c);
}

TEST_F(TransportInet, ClientOfAClosedPortFails)
{
    Transport::enable_internet(true);
    // Finds a port with no listener: binding with port 0 lets the system choose one, getsockname()
    // reads it back, and close() gives it up before the client tries it.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof in;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&in), sizeof in), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&in), &len), 0);
    close(s);
    // sin_port is in network byte order, while NetAddrInet is given the port in host order.
    auto client = Transport_make(nullptr, false, NetAddrInet("127.0.0.1", ntohs(in.sin_port)), false);
    EXPECT_EQ(client->Port_new(), nullptr);
    EXPECT_STREQ(client->error(), "Transport::get_port_clt(): connect() failed -- Connection refused");
}

TEST(TransportMake, UnknownTypeIsFatal)
{
    // An unknown type ends the program with status 2 instead of returning a null transport, so
    // callers get no result to check.
    EXPECT_EXIT(Transport_make("pipe", false, NetAddr::none, false), ::testing::ExitedWithCode(2),
                "fatal error: Transport_make\\(\\): unrecognized type 'pipe'");
}

} // namespace
