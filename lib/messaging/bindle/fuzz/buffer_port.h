// A port over a byte buffer: reads come from the buffer (its end is a disconnect), writes are
// collected. For tests and the fuzz target.
#ifndef BINDLE_BUFFER_PORT_H
#define BINDLE_BUFFER_PORT_H

#include "transport.h"

#include <string>

class BufferPort : public Port {
public:
    explicit BufferPort(std::string input = {}) : Port(-1, nullptr), input_(std::move(input)) {}

    bool non_blocking(bool) override { return true; }
    bool snd(const void *bytes, size_t n) override;
    bool rcv(void *buffer, size_t n) override;
    size_t receivable() override { return input_.size() - pos_; }
    // the buffer is read on demand: nothing is read ahead
    bool read_ahead() override { return pos_ < input_.size(); }
    int cl_rcv(void *, size_t) override { return -1; }
    bool cl_snd(const void *, size_t, const NetAddr &) override { return false; }

    const std::string &sent() const { return sent_; }
    void feed(const std::string &bytes) { input_ += bytes; }
    // The largest single read asked of the port.
    size_t largest_read() const { return largest_read_; }

private:
    std::string input_;
    size_t pos_ = 0;
    std::string sent_;
    size_t largest_read_ = 0;
};

// The bytes a message puts on the connection (header and body).
class MsgSnd;
std::string wire_bytes(MsgSnd &msg);

#endif
