// "RAW_SYNC" round trips through Messenger::send_receive between two processes, over a
// UNIX-domain stream in a temporary base directory and over TCP on 127.0.0.1, against a raw
// ping-pong of the same request and reply bytes on the same socket in the same run. Prints the
// median and 99th-percentile microseconds of both and their ratio.
#include "bindle_pair.h"
#include "buffer_port.h"
#include "full_io.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The round trips alternate between the library and the raw peer in blocks, so that both see
// the same load of a shared machine.
constexpr int blocks = 20;
constexpr int block_trips = 1000;

std::string request_bytes()
{
    MsgSnd request("RAW_SYNC");
    request.p_zstr("ping");
    request.reply_required();
    return wire_bytes(request);
}

std::string reply_bytes()
{
    MsgSnd reply("RAW_SYNC");
    reply.response();
    return wire_bytes(reply);
}

// The answering side: blocks of the library's round trips and of the raw ones, by turns. Both
// wait for the request in a blocking read.
[[noreturn]] void answer(Port &port)
{
    PortMessenger m(&port, Auth_NONE);
    std::string request(request_bytes().size(), '\0'), reply = reply_bytes();
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block_trips; ++i) {
            m.handle_message(Auth_NONE);
            if (!m.connected())
                _exit(1);
        }
        for (int i = 0; i < block_trips; ++i)
            if (!bench::read_all(port.fd(), request.data(), request.size()) ||
                !bench::write_all(port.fd(), reply.data(), reply.size()))
                _exit(1);
    }
    _exit(0);
}

struct Summary {
    double median, p99;
};

Summary summarize(std::vector<double> &us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

void measure(const char *name, const NetAddr &where)
{
    auto server = Transport_make(nullptr, true, where, false);
    if (!server->svc_register()) {
        std::fprintf(stderr, "bindle_latency: %s\n", server->error());
        std::exit(1);
    }
    auto client = Transport_make(nullptr, false, server->address(), false);
    auto out = client->Port_new();
    auto in = server->Port_new();
    if (!out || !in) {
        std::fprintf(stderr, "bindle_latency: cannot connect\n");
        std::exit(1);
    }
    pid_t child = fork();
    if (child == 0)
        answer(*in);
    in.reset();
    using clock = std::chrono::steady_clock;
    auto micros = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::micro>(b - a).count();
    };
    std::vector<double> lib, raw;
    PortMessenger m(out.get(), Auth_NONE);
    std::string raw_request = request_bytes(), raw_reply(reply_bytes().size(), '\0');
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block_trips; ++i) {
            auto start = clock::now();
            MsgSnd request(&m, "RAW_SYNC");
            request.p_zstr("ping");
            MsgRcv reply;
            if (!m.send_receive(request, reply) || !reply.is("RAW_SYNC"))
                std::exit(1);
            lib.push_back(micros(start, clock::now()));
        }
        for (int i = 0; i < block_trips; ++i) {
            auto start = clock::now();
            if (!bench::write_all(out->fd(), raw_request.data(), raw_request.size()) ||
                !bench::read_all(out->fd(), raw_reply.data(), raw_reply.size()))
                std::exit(1);
            raw.push_back(micros(start, clock::now()));
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bindle_latency: the answering side failed\n");
        std::exit(1);
    }
    Summary l = summarize(lib), r = summarize(raw);
    std::printf("%-5s %11.1f %11.1f %11.1f %11.1f %7.2f %7.2f\n", name, l.median, l.p99, r.median, r.p99,
                l.median / r.median, l.p99 / r.p99);
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/bindle_bench_XXXXXX";
    std::string base = mkdtemp(tmpl);
    setenv("TLBINDLE_BASE", base.c_str(), 1);
    Transport::enable_internet(true);
    std::printf("%-5s %11s %11s %11s %11s %7s %7s\n", "link", "bindle p50", "bindle p99", "raw p50", "raw p99",
                "p50 x", "p99 x");
    measure("unix", NetAddrUnix::any);
    measure("tcp", NetAddrInet::any);
    std::filesystem::remove_all(base);
    return 0;
}
