// One end of a conversation: sends, waits for replies without deadlocking against a peer that
// asks at the same moment, checks every received credential and dispatches messages by name.
#ifndef BINDLE_MESSENGER_H
#define BINDLE_MESSENGER_H

#include "auth.h"
#include "msg.h"
#include "notifier.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>

class Port;

using Decoder = std::function<void(MsgRcv *)>;

// Names and their decoders, newest first.
class Dispatcher {
public:
    void cb_register(const char *name, Decoder decoder);
    // True when a decoder ran and consumed the message completely.
    bool dispatch(MsgRcv &msg);
    void ignore_unrecognized(bool on) { ignore_unrecognized_ = on; }

private:
    std::list<std::pair<std::string, Decoder>> entries_;
    bool ignore_unrecognized_ = true;
};

class ProtoReceiver {
public:
    virtual ~ProtoReceiver() = default;
    void decoder_register(const char *name, Decoder decoder) { dispatcher_.cb_register(name, std::move(decoder)); }
    void ignore_unrecognized_msgs(bool on) { dispatcher_.ignore_unrecognized(on); }

protected:
    Dispatcher dispatcher_;
};

// Messages that arrived while waiting for a reply, oldest first.
class MsgQueue {
public:
    ~MsgQueue();
    void add(const MsgRcv &msg) { queue_.push_back(std::make_unique<MsgRcv>(msg)); }
    MsgRcv *get() { return queue_.empty() ? nullptr : queue_.front().get(); }
    std::unique_ptr<MsgRcv> remove();
    // Unlinks MSG wherever it stands; null when it is not queued.
    std::unique_ptr<MsgRcv> del(const MsgRcv *msg);
    bool queue_is_not_empty() const { return !queue_.empty(); }

private:
    std::deque<std::unique_ptr<MsgRcv>> queue_;
};

struct MsgStats {
    uint32_t sent = 0, sent_bytes = 0;
    uint32_t requests = 0, request_bytes = 0;
    uint32_t received = 0, received_bytes = 0;
    uint32_t received_requests = 0, received_request_bytes = 0;
};

class Messenger : public ProtoReceiver, public MsgSource {
public:
    explicit Messenger(Notifier *notifier);
    ~Messenger() override;
    Messenger(const Messenger &) = delete;
    Messenger &operator=(const Messenger &) = delete;

    virtual void disconnect() = 0;
    virtual int protocol_version() = 0;
    virtual void vmajor_mismatch(int expected, int got);
    virtual void rude_disconnect();
    virtual void raw_rcv(const char *text);
    virtual void raw_rcv_sync(const char *text);
    virtual void disconnected();
    virtual Port *port() { return port_; }
    virtual void auth(Auth *credential);
    virtual Auth *auth() { return credential_; }
    virtual AuthStyle auth_style() = 0;

    // MsgSource
    uint16_t minor_version() const override { return static_cast<uint16_t>(minor_version_); }
    Auth *credential() override { return credential_; }

    bool send(MsgSnd &msg);
    bool receive(MsgRcv &msg);
    bool send_receive(MsgSnd &request, MsgRcv &reply);
    bool reply(MsgSnd &msg);
    bool error(const char *text);
    bool connected() const;
    int nettype() const;
    bool raw_snd(const char *text);
    bool raw_snd_sync(const char *text);
    // The port's descriptor is readable.
    void handle_message(AuthStyle style);
    // The work procedure runs: the queued messages are handled.
    void handle_workproc();
    void handle_message_help(AuthStyle style, MsgRcv &msg);
    MsgStats get_stats() const { return stats_; }
    MsgStats get_stats_and_reset();
    int peer_version() const { return peer_version_; }
    bool in_handler() const { return in_handler_; }

protected:
    virtual void wp_register_help() = 0;
    virtual void prim_disconnect() = 0;
    bool valid_msg(AuthStyle style, MsgRcv &msg);
    bool ck_auth(MsgRcv &msg, std::string &reason);
    void set_port(Port *port) { port_ = port; }

    int minor_version_ = 0;
    Port *port_ = nullptr;
    bool replied_ = false;
    Auth *credential_ = nullptr;
    std::unique_ptr<MsgQueue> queue_;
    Notifier::Cookie work_cookie_ = nullptr;
    int peer_version_ = -1;
    std::unique_ptr<Validator> validator_;
    Notifier *notifier_;
    MsgStats stats_;
    bool in_handler_ = false;

private:
    bool auth_attached_ = false;
};

#endif
