// The start request a proxy hands the service manager, and the client record of its dump.
#ifndef BINDLE_EXE_INFO_H
#define BINDLE_EXE_INFO_H

#include "netaddr.h"

#include <list>
#include <optional>
#include <string>
#include <vector>

class MsgSnd;
class MsgRcv;

class ExeInfo {
public:
    ExeInfo() = default;
    explicit ExeInfo(MsgRcv &msg) { decode(msg); }

    // Without the environment for a peer that may sit on another machine.
    void encode(MsgSnd &msg, bool with_env = true) const;
    // False (the message erroneous) on a field missing or a count the message cannot hold.
    bool decode(MsgRcv &msg);

    void set_executable(const char *path);
    void set_argv(const std::vector<std::string> &argv) { argv_ = argv; }
    void clear_argv() { argv_.clear(); }
    // Replaces the entry of the same name, else adds one at the head; a null value is empty.
    void add_env(const char *name, const char *value);

    std::optional<std::string> service, qualifier, executable;
    int pid = 0;
    unsigned flags = 0;
    const std::vector<std::string> &argv() const { return argv_; }
    // Newest first.
    const std::list<std::string> &env() const { return env_; }

private:
    std::vector<std::string> argv_;
    std::list<std::string> env_;
};

// One record of the service manager's dump.
struct ClientInfo {
    ClientInfo() = default;
    explicit ClientInfo(MsgRcv &msg) { decode(msg); }
    bool decode(MsgRcv &msg);
    void encode(MsgSnd &msg) const;

    std::optional<std::string> name, qualifier;
    NetAddr address;
    int pid = 0;
    std::optional<std::string> program;
    int flags = 0;
};

// The body of "DUMP": two counted lists of records and two flags (their low byte).
struct SmDump {
    bool decode(MsgRcv &msg);
    void encode(MsgSnd &msg) const;
    std::vector<ClientInfo> clients, services;
    bool first = false, second = false;
};

// Reads a count of entries that take at least 4 bytes each; a count the rest of the message
// cannot hold marks it erroneous before anything is allocated.
bool read_count(MsgRcv &msg, unsigned &count);

#endif
