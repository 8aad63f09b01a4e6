/*
 * Serves reads from one string and collects writes in another, which wire_bytes() uses to capture
 * a message.
 */
#include "buffer_port.h"

#include "msg.h"

#include <algorithm>
#include <cstring>

bool BufferPort::snd(const void *bytes, size_t n)
{
    sent_.append(static_cast<const char *>(bytes), n);
    return true;
}

bool BufferPort::rcv(void *buffer, size_t n)
{
    largest_read_ = std::max(largest_read_, n);
    size_t left = input_.size() - pos_;
    if (left < n) {
        // A read that cannot be met in full copies nothing and uses up the rest, so receivable()
        // is 0 afterwards.
        pos_ = input_.size();
        mark_disconnected();
        return false;
    }
    std::memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    return true;
}

std::string wire_bytes(MsgSnd &msg)
{
    BufferPort port;
    msg.snd_via(&port);
    return port.sent();
}
