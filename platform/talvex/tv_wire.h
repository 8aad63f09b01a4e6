// The frames between libtv and tvbroker over the session's UNIX-domain stream: a 32-bit
// big-endian length, then the body, whose first byte names the frame. Every field of a body
// is read through Tv_reader, which bounds it by the body; a body that does not parse is a
// protocol error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tvw {

// Larger frames are refused (the peer is dropped).
constexpr std::uint32_t max_frame = 16u << 20;

enum class Frame : std::uint8_t {
    welcome = 1,  // broker: procid, default session
    join = 2,     // client: session
    pattern = 3,  // client: a pattern to register
    unpattern = 4,  // client: pattern id
    send = 5,     // client: a new message
    deliver = 6,  // broker: a message with the receiver's matching pattern ids
    reply = 7,    // client: verdict on a request it was handed
    returned = 8, // broker: the sender's request, answered
    count = 9,    // client asks, broker answers: connected clients
};

enum class Kind : std::uint8_t { null_string = 0, string = 1, integer = 2, bytes = 3 };

struct Arg {
    int mode = 1;
    std::string type;
    Kind kind = Kind::string;
    std::string value;  // string or bytes
    std::int32_t ival = 0;
    bool any = false;   // in patterns: any value of the type
};

struct Msg {
    std::uint32_t id = 0;        // the sender's number for it
    std::string sender;          // stamped by the broker
    std::int32_t sender_pid = 0; // stamped by the broker
    int cls = 0, address = 0, scope = 0, state = 0;
    std::int32_t status = 0;
    std::string handler;         // addressee, or the process that handled it
    std::string session, op;
    std::vector<Arg> args;
};

struct Pattern {
    std::uint32_t id = 0;
    int category = 0;
    std::vector<int> scopes, states, classes;
    std::vector<std::string> sessions, ops;
    std::vector<Arg> args;
};

// Whether M (in SESSIONS_JOINED) matches P.
bool matches(const Pattern &p, const Msg &m, const std::vector<std::string> &sessions_joined);

class Writer {
public:
    explicit Writer(Frame f);
    void u8(std::uint8_t v) { body_ += char(v); }
    void u32(std::uint32_t v);
    void str(const std::string &s);
    void msg(const Msg &m);
    void pattern(const Pattern &p);
    // The length and the body.
    std::string frame() const;

private:
    void arg(const Arg &a);
    std::string body_;
};

class Reader {
public:
    explicit Reader(const std::string &body) : body_(body) {}
    Frame frame();
    std::uint8_t u8();
    std::uint32_t u32();
    std::string str();
    Msg msg();
    Pattern pattern();
    // A count of items at least MIN_SIZE bytes each that the rest can hold, else 0 and !ok().
    std::uint32_t count(std::size_t min_size);
    bool ok() const { return ok_; }
    bool at_end() const { return pos_ == body_.size(); }

private:
    Arg arg();
    bool need(std::size_t n);
    const std::string &body_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Reads one frame body from a blocking descriptor: false at the end of the stream, on an
// error, or for an oversized length.
bool read_frame(int fd, std::string &body);
// Writes all of DATA (without SIGPIPE); false on failure.
bool write_all(int fd, const std::string &data);

}  // namespace tvw
