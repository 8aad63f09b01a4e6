// Network addresses in their text form: "UN:<path>", "IN:<port>:<host>", "NO:".
#ifndef BINDLE_NETADDR_H
#define BINDLE_NETADDR_H

#include <optional>
#include <string>

class MsgSnd;
class MsgRcv;

enum NetType { NetType_NONE = 0, NetType_UNIX = 1, NetType_INET = 2 };

class NetAddr {
public:
    static const NetAddr none;

    NetAddr() : NetAddr(NetType_NONE, "NO:") {}
    explicit NetAddr(MsgRcv &msg) { decode(msg); }
    NetAddr(NetType type, const char *text);
    virtual ~NetAddr() = default;
    NetAddr(const NetAddr &) = default;
    NetAddr &operator=(const NetAddr &) = default;

    bool operator==(const NetAddr &other) const { return type_ == other.type_ && text_ == other.text_; }
    bool operator!=(const NetAddr &other) const { return !(*this == other); }

    bool parse(const char *text);
    NetType type() const { return type_; }
    void type(NetType t) { type_ = t; }
    const char *str() const { return text_ ? text_->c_str() : nullptr; }
    void str(const char *text);
    // The directory part: cached, or computed once for a UNIX-domain address.
    const char *base() const;
    void base(const char *directory);
    const char *host() const;
    int port() const;
    const char *full_path() const;
    const char *tail() const;

    void encode(MsgSnd &msg) const;
    // False when a field did not fit (the message is then marked erroneous).
    bool decode(MsgRcv &msg);

private:
    NetType type_ = NetType_NONE;
    std::optional<std::string> text_;
    mutable std::optional<std::string> base_;
    mutable std::string part_; // backing store of host()
};

class NetAddrUnix : public NetAddr {
public:
    static const NetAddrUnix any;
    NetAddrUnix() : NetAddr(NetType_UNIX, "UN:") {}
    NetAddrUnix(const char *directory, const char *name);
};

class NetAddrInet : public NetAddr {
public:
    static const NetAddrInet any;
    NetAddrInet() : NetAddr(NetType_INET, "IN:0:") {}
    NetAddrInet(const char *host, int port);
};

#endif
