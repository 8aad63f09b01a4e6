// The greeting a proxy puts into its "HELLO": 'S', 'I', the greeting format, the peer flag and
// the proxy's protocol version.
#ifndef BINDLE_SURROGATE_INFO_H
#define BINDLE_SURROGATE_INFO_H

class MsgSnd;
class MsgRcv;

struct SurrogateInfo {
    static constexpr int format = 1;
    bool peer_flag = false;
    int protocol_version = -1;

    void encode(MsgSnd &msg) const;
    // False when the greeting's mark or format is missing or wrong. The rest of the message is
    // ignored afterwards.
    bool decode(MsgRcv &msg);
};

#endif
