// Messages of one p_bytes field (64 B, 4 KiB, 64 KiB) sent with MsgSnd::snd_via and read with
// MsgRcv::rcv_via between two processes, over a UNIX-domain stream in a temporary base directory
// and over TCP on 127.0.0.1, against raw write/read of the same header and body bytes on the
// same socket, by turns. Prints the median MB/s of both and their ratio.
#include "bindle.h"
#include "buffer_port.h"
#include "full_io.h"
#include "msg.h"
#include "transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t total_bytes = 16u << 20; // per measurement
// Measurements of the library and of raw writes alternate, so that both see the same load of a
// shared machine, and take turns at going first (the second of two runs tends to be the faster);
// the medians are printed.
constexpr int pairs = 6;

// The receiving side: count messages, then one byte of acknowledgement.
[[noreturn]] void receive(Port &port, size_t count, size_t body, bool raw)
{
    std::string buf(body, '\0');
    for (size_t i = 0; i < count; ++i) {
        if (raw) {
            char header[Msg::header_size];
            if (!bench::read_all(port.fd(), header, sizeof header) || !bench::read_all(port.fd(), buf.data(), body))
                _exit(1);
        } else {
            MsgRcv msg;
            if (!msg.rcv_via(&port) || msg.fabricated_disconnect())
                _exit(1);
            msg.skip_int();
            int n = 0;
            if (!msg.p_bytes(n))
                _exit(1);
        }
    }
    _exit(bench::write_all(port.fd(), "k", 1) ? 0 : 1);
}

double measure(const NetAddr &where, size_t payload, bool raw)
{
    auto server = Transport_make(nullptr, true, where, false);
    if (!server->svc_register()) {
        std::fprintf(stderr, "bindle_throughput: %s\n", server->error());
        std::exit(1);
    }
    auto client = Transport_make(nullptr, false, server->address(), false);
    auto out = client->Port_new();
    auto in = server->Port_new();
    if (!out || !in) {
        std::fprintf(stderr, "bindle_throughput: cannot connect\n");
        std::exit(1);
    }
    std::string data(payload, 'x');
    MsgSnd sample("DATA");
    sample.p_bytes(data.data(), static_cast<uint32_t>(payload));
    std::string wire = wire_bytes(sample);
    size_t body = wire.size() - Msg::header_size;
    size_t count = std::max<size_t>(2000, total_bytes / wire.size());

    pid_t child = fork();
    if (child == 0)
        receive(*in, count, body, raw);
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i) {
        if (raw) {
            if (!bench::write_all(out->fd(), wire.data(), wire.size()))
                std::exit(1);
        } else {
            MsgSnd msg("DATA");
            msg.p_bytes(data.data(), static_cast<uint32_t>(payload));
            if (!msg.snd_via(out.get()))
                std::exit(1);
        }
    }
    char ack;
    bool acked = bench::read_all(out->fd(), &ack, 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    waitpid(child, &status, 0);
    if (!acked || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bindle_throughput: the receiver failed\n");
        std::exit(1);
    }
    in.reset();
    out.reset();
    return static_cast<double>(count * wire.size()) / seconds / 1e6;
}

double median(std::vector<double> &v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/bindle_bench_XXXXXX";
    std::string base = mkdtemp(tmpl);
    setenv("TLBINDLE_BASE", base.c_str(), 1);
    Transport::enable_internet(true);
    std::printf("%-6s %8s %12s %12s %7s\n", "link", "payload", "bindle MB/s", "raw MB/s", "ratio");
    const struct {
        const char *name;
        NetAddr where;
    } links[] = {{"unix", NetAddrUnix::any}, {"tcp", NetAddrInet::any}};
    for (const auto &link : links) {
        for (size_t payload : {size_t{64}, size_t{4096}, size_t{65536}}) {
            std::vector<double> libs, raws;
            for (int i = 0; i < pairs; ++i) {
                bool raw_first = i % 2 != 0;
                double first = measure(link.where, payload, raw_first);
                double second = measure(link.where, payload, !raw_first);
                libs.push_back(raw_first ? second : first);
                raws.push_back(raw_first ? first : second);
            }
            double lib = median(libs), raw = median(raws);
            std::printf("%-6s %8zu %12.1f %12.1f %7.2f\n", link.name, payload, lib, raw, lib / raw);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(base);
    return 0;
}
