/*
 * Keeps an address as one tagged string and cuts the directory, host, port and path out of it on
 * demand. parse() and decode() replace the type and the text together, while the part accessors
 * return null, or 0 for the port, when the type does not fit. encode() and decode() must handle
 * their three fields in the same order.
 */
#include "netaddr.h"

#include "msg.h"

#include <cstdlib>
#include <cstring>

const NetAddr NetAddr::none;
const NetAddrUnix NetAddrUnix::any;
const NetAddrInet NetAddrInet::any;

NetAddr::NetAddr(NetType type, const char *text) : type_(type)
{
    str(text);
}

void NetAddr::str(const char *text)
{
    text_ = text ? std::optional<std::string>(text) : std::nullopt;
    // The cached directory came from the old text, so it must go whenever the text changes.
    base_.reset();
}

bool NetAddr::parse(const char *text)
{
    // The length test comes first, so that text[2] exists. All refusals happen before anything is
    // assigned: a failed parse leaves the address as it was.
    if (!text || std::strlen(text) < 3 || text[2] != ':')
        return false;
    if (std::strncmp(text, "IN", 2) == 0) {
        if (!std::strchr(text + 3, ':'))
            return false;
        type_ = NetType_INET;
        str(text);
    } else if (std::strncmp(text, "UN", 2) == 0) {
        type_ = NetType_UNIX;
        str(text);
    } else if (std::strncmp(text, "NO", 2) == 0) {
        type_ = NetType_NONE;
        str(nullptr);
    } else {
        return false;
    }
    return true;
}

void NetAddr::base(const char *directory)
{
    base_ = directory ? std::optional<std::string>(directory) : std::nullopt;
}

const char *NetAddr::base() const
{
    if (!base_ && type_ == NetType_UNIX && text_) {
        const std::string &t = *text_;
        size_t slash = t.rfind('/');
        // "UN:/tmp/x" has its last slash at 7, so substr(3, 4) gives "/tmp"; "UN:x" has none and
        // gives an empty directory.
        base_ = slash == std::string::npos || slash < 3 ? std::string() : t.substr(3, slash - 3);
    }
    return base_ ? base_->c_str() : nullptr;
}

const char *NetAddr::host() const
{
    if (type_ != NetType_INET || !text_)
        return nullptr;
    size_t colon = text_->find(':', 3);
    if (colon == std::string::npos || colon + 1 == text_->size())
        return nullptr;
    // The returned pointer refers to part_ and holds until the next host() call on this object.
    part_ = text_->substr(colon + 1);
    return part_.c_str();
}

int NetAddr::port() const
{
    if (type_ != NetType_INET || !text_)
        return 0;
    // atoi() stops at the second colon: "IN:8080:box" gives 8080.
    return std::atoi(text_->c_str() + 3);
}

const char *NetAddr::full_path() const
{
    if (type_ != NetType_UNIX || !text_ || text_->size() <= 3)
        return nullptr;
    return text_->c_str() + 3;
}

const char *NetAddr::tail() const
{
    if (type_ != NetType_UNIX || !text_)
        return nullptr;
    size_t slash = text_->rfind('/');
    return text_->c_str() + (slash == std::string::npos ? std::min<size_t>(3, text_->size()) : slash + 1);
}

void NetAddr::encode(MsgSnd &msg) const
{
    msg.p_int(type_);
    msg.p_zstr(str());
    // Sends the cached directory as it stands, null if none was set or computed yet.
    msg.p_zstr(base_ ? base_->c_str() : nullptr);
}

bool NetAddr::decode(MsgRcv &msg)
{
    int type = 0;
    const char *text = nullptr, *directory = nullptr;
    if (!msg.p_int(type) || !msg.p_zstr(text) || !msg.p_zstr(directory))
        return false;
    // An unknown type number from the wire becomes NetType_NONE.
    type_ = type == NetType_UNIX || type == NetType_INET ? static_cast<NetType>(type) : NetType_NONE;
    str(text);
    // Must follow str(), which clears the directory.
    base(directory);
    return true;
}

NetAddrUnix::NetAddrUnix(const char *directory, const char *name) : NetAddrUnix()
{
    // A relative directory or a name with a slash leaves the "UN:" of the default constructor.
    if (directory && name && !std::strchr(name, '/') && directory[0] == '/')
        str(("UN:" + std::string(directory) + "/" + name).c_str());
}

NetAddrInet::NetAddrInet(const char *host, int port)
    : NetAddr(NetType_INET, ("IN:" + std::to_string(port) + ":" + (host ? host : "")).c_str())
{
}
