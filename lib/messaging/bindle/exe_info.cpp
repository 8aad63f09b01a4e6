/*
 * Turns start requests and service-manager dumps into messages and back, field by field. Each
 * decode() reads the fields in the order the matching encode() writes them, so a change to one
 * side needs the same change on the other. Lists travel as a count followed by their entries, and
 * every count is read through read_count(), which refuses one the message cannot hold before a
 * loop starts to allocate. A failed decode leaves the fields read up to then in the object.
 */
#include "exe_info.h"

#include "msg.h"

namespace {
const char *c_str(const std::optional<std::string> &s) { return s ? s->c_str() : nullptr; }
} // namespace

bool read_count(MsgRcv &msg, unsigned &count)
{
    if (!msg.p_uint(count))
        return false;
    // The product is taken in size_t: in 32-bit arithmetic a count of 0x40000000 times 4 would
    // wrap to 0 and pass the check.
    if (count > 0 && msg.overflow(static_cast<size_t>(count) * 4)) {
        msg.spoil();
        return false;
    }
    return true;
}

void ExeInfo::encode(MsgSnd &msg, bool with_env) const
{
    msg.p_zstr(c_str(service));
    msg.p_zstr(c_str(executable));
    msg.p_int(pid);
    msg.p_zstr(c_str(qualifier));
    msg.p_uint(flags);
    msg.p_int(static_cast<int>(argv_.size()));
    for (const std::string &a : argv_)
        msg.p_zstr(a.c_str());
    // Without the environment a count of 0 is still written, so decode() reads the same layout in
    // both cases.
    msg.p_int(with_env ? static_cast<int>(env_.size()) : 0);
    if (with_env)
        for (const std::string &e : env_)
            msg.p_zstr(e.c_str());
}

bool ExeInfo::decode(MsgRcv &msg)
{
    // Both lists are emptied first, or decoding into a used object would append to its old
    // entries.
    argv_.clear();
    env_.clear();
    unsigned nargs = 0, nenv = 0;
    if (!msg.p_zstrdup(service) || !msg.p_zstrdup(executable) || !msg.p_int(pid) || !msg.p_zstrdup(qualifier) ||
        !msg.p_uint(flags) || !read_count(msg, nargs))
        return false;
    for (unsigned i = 0; i < nargs; ++i) {
        const char *a = nullptr;
        if (!msg.p_zstr(a))
            return false;
        argv_.push_back(a ? a : "");
    }
    if (!read_count(msg, nenv))
        return false;
    for (unsigned i = 0; i < nenv; ++i) {
        const char *e = nullptr;
        if (!msg.p_zstr(e))
            return false;
        // Each entry goes in at the head, so the list ends up in the reverse of the wire order.
        env_.push_front(e ? e : "");
    }
    return true;
}

void ExeInfo::set_executable(const char *path)
{
    if (path)
        executable = path;
    else
        executable.reset();
}

void ExeInfo::add_env(const char *name, const char *value)
{
    std::string n = name ? name : "";
    std::string entry = n + "=" + (value ? value : "");
    // An entry matches only if '=' directly follows the name: "HOME" does not match "HOMEDIR=/x",
    // whose character 4 is 'D'. The size test comes first and keeps e[n.size()] inside the string.
    for (std::string &e : env_)
        if (e.size() > n.size() && e.compare(0, n.size(), n) == 0 && e[n.size()] == '=') {
            e = entry;
            return;
        }
    env_.push_front(entry);
}

bool ClientInfo::decode(MsgRcv &msg)
{
    return msg.p_zstrdup(name) && msg.p_zstrdup(qualifier) && address.decode(msg) && msg.p_int(pid) &&
           msg.p_zstrdup(program) && msg.p_int(flags);
}

void ClientInfo::encode(MsgSnd &msg) const
{
    msg.p_zstr(c_str(name));
    msg.p_zstr(c_str(qualifier));
    address.encode(msg);
    msg.p_int(pid);
    msg.p_zstr(c_str(program));
    msg.p_int(flags);
}

bool SmDump::decode(MsgRcv &msg)
{
    clients.clear();
    services.clear();
    for (std::vector<ClientInfo> *list : {&clients, &services}) {
        unsigned n = 0;
        if (!read_count(msg, n))
            return false;
        for (unsigned i = 0; i < n; ++i)
            if (!list->emplace_back().decode(msg))
                return false;
    }
    int a = 0, b = 0;
    if (!msg.p_int(a) || !msg.p_int(b))
        return false;
    // Only the low byte counts: 0x101 reads as true, 0x100 as false.
    first = (a & 0xff) != 0;
    second = (b & 0xff) != 0;
    return true;
}

void SmDump::encode(MsgSnd &msg) const
{
    for (const std::vector<ClientInfo> *list : {&clients, &services}) {
        msg.p_uint(static_cast<unsigned>(list->size()));
        for (const ClientInfo &c : *list)
            c.encode(msg);
    }
    msg.p_int(first);
    msg.p_int(second);
}
