/*
 * Moves messages between a port and the handlers registered by name. An incoming message passes
 * valid_msg(), which reads its credential, then the dispatcher, which runs the decoder, and a
 * request left unanswered gets an error message. send_receive() waits for a response and puts
 * one-way messages that arrive meanwhile into a queue, which handle_workproc() empties later. The
 * flag replied_ links send() and reply() with handle_message_help(), and work_cookie_ tells
 * whether queued work is pending.
 */
#include "messenger.h"

#include "bindle_log.h"
#include "gerr.h"
#include "transport.h"

namespace {
const char *or_null(const char *s) { return s ? s : "<null>"; }
} // namespace

// ---- Dispatcher

void Dispatcher::cb_register(const char *name, Decoder decoder)
{
    if (!decoder)
        GErr::panic("Dispatcher::cb_register(): null decoder for \"%s\"", or_null(name));
    // The first registration of a name wins. As the Messenger constructor registers its own names
    // first, a later attempt to register "RAW" only draws a warning.
    for (const auto &entry : entries_)
        if (entry.first == name) {
            GErr::warn("Dispatcher::cb_register(): msg \"%s\" already registered", name);
            return;
        }
    entries_.emplace_front(name, std::move(decoder));
}

bool Dispatcher::dispatch(MsgRcv &msg)
{
    const char *name = or_null(msg.name());
    const Decoder *decoder = nullptr;
    for (const auto &entry : entries_)
        if (entry.first == name) {
            decoder = &entry.second;
            break;
        }
    if (!decoder) {
        // The setting silences the warning only; the result is still false, so a peer waiting for
        // a reply gets "unrecognized".
        if (!ignore_unrecognized_)
            GErr::warn("Dispatcher::dispatch(): unrecognized msg '%s'", name);
        return false;
    }
    BINDLE_TRACE(LogBindle, "Dispatcher::dispatch(): msg is %s", name);
    (*decoder)(&msg);
    // The decoder has already run by now, so a handler may have been called with values from a
    // message that turns out too short. False makes handle_message_help() answer a request with
    // "decode".
    if (msg.erroneous() || msg.underflow()) {
        GErr::warn("Dispatcher::dispatch(): decode error in msg '%s'", name);
        return false;
    }
    return true;
}

// ---- MsgQueue

MsgQueue::~MsgQueue()
{
    if (!queue_.empty()) {
        BINDLE_TRACE(LogBindle, "MsgQueue::~MsgQueue(): queue is NOT empty.");
        GErr::warn("MsgQueue::~MsgQueue(): queue is NOT empty.");
    }
}

// Hands over the oldest message together with its ownership, or null when the queue is empty.
std::unique_ptr<MsgRcv> MsgQueue::remove()
{
    if (queue_.empty())
        return nullptr;
    std::unique_ptr<MsgRcv> head = std::move(queue_.front());
    queue_.pop_front();
    return head;
}

std::unique_ptr<MsgRcv> MsgQueue::del(const MsgRcv *msg)
{
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (it->get() == msg) {
            std::unique_ptr<MsgRcv> found = std::move(*it);
            queue_.erase(it);
            return found;
        }
    return nullptr;
}

// ---- Messenger

Messenger::Messenger(Notifier *notifier) : notifier_(notifier)
{
    decoder_register("VMAJOR_MISMATCH", [this](MsgRcv *m) {
        // Two statements fix the order of the reads; as arguments of one call they could be
        // evaluated in either order. Both happen before the disconnect, and the virtual hook comes
        // last.
        int expected = m->p_int();
        int got = m->p_int();
        prim_disconnect();
        vmajor_mismatch(expected, got);
    });
    decoder_register("RUDE_DISCONNECT", [this](MsgRcv *) {
        BINDLE_TRACE(LogBindle, "Messenger::prim_rude_disconnect()");
        prim_disconnect();
        rude_disconnect();
    });
    decoder_register("DISCONNECT", [this](MsgRcv *) {
        BINDLE_TRACE(LogBindle, "Messenger::prim_disconnected()");
        prim_disconnect();
        disconnected();
    });
    decoder_register("RAW", [this](MsgRcv *m) { raw_rcv(m->p_zstr()); });
    decoder_register("RAW_SYNC", [this](MsgRcv *m) { raw_rcv_sync(m->p_zstr()); });
}

Messenger::~Messenger()
{
    if (work_cookie_) {
        GErr::warn("Messenger::~Messenger(): outstanding workproc -- ignored");
        // Otherwise the notifier would keep a work procedure for a messenger that no longer
        // exists.
        if (notifier_)
            notifier_->wp_deregister(work_cookie_);
    }
}

void Messenger::vmajor_mismatch(int expected, int got)
{
    GErr::warn("Messenger::vmajor_mismatch(expected %d, got %d)", expected, got);
}

void Messenger::rude_disconnect() { BINDLE_TRACE(LogBindle, "Messenger::rude_disconnect()"); }

void Messenger::disconnected() { BINDLE_TRACE(LogBindle, "Messenger::disconnected()"); }

void Messenger::raw_rcv(const char *text) { BINDLE_TRACE(LogBindle, "Messenger::svc_raw(\"%s\")", or_null(text)); }

void Messenger::raw_rcv_sync(const char *text)
{
    BINDLE_TRACE(LogBindle, "Messenger::svc_raw(\"%s\")", or_null(text));
    MsgSnd answer(this, "RAW_SYNC");
    reply(answer);
}

void Messenger::auth(Auth *credential)
{
    // Attaching a null credential counts as the one call too. The pointer is stored as given.
    if (auth_attached_)
        GErr::panic("Messenger::auth(Auth *) can only be called once");
    auth_attached_ = true;
    credential_ = credential;
}

bool Messenger::send(MsgSnd &msg)
{
    // Set before sending and whatever the outcome, so a handler that answers through error() is
    // not reported as having forgotten to reply.
    replied_ = true;
    bool sent = msg.snd_via(port_);
    ++stats_.sent;
    stats_.sent_bytes += msg.size();
    return sent;
}

bool Messenger::receive(MsgRcv &msg) { return msg.rcv_via(port_); }

// Sends a request and reads messages until its response arrives. When the connection fails, the
// reply is turned into a rude disconnect, so the caller has a message to look at along with the
// false result.
bool Messenger::send_receive(MsgSnd &request, MsgRcv &reply)
{
    request.reply_required();
    if (!request.snd_via(port_)) {
        reply.become_rude_disconnect();
        return false;
    }
    ++stats_.requests;
    stats_.request_bytes += request.size();
    for (;;) {
        if (!receive(reply)) {
            reply.become_rude_disconnect();
            return false;
        }
        if (reply.response())
            break;
        // An error message in place of the response ends the wait; the call returns false.
        if (reply.error_flag()) {
            BINDLE_TRACE(LogBindle, "Messenger::send_receive(): Got error msg %s.", or_null(reply.name()));
            reply.ignore_rest();
            valid_msg(auth_style(), reply);
            return false;
        }
        BINDLE_TRACE(LogBindle, "Messenger::send_receive(): %s not a synch msg reply", or_null(reply.name()));
        // The peer is itself waiting for an answer while this side waits for its response. The
        // request is refused with an error rather than run here, which lets the peer go on.
        if (reply.reply_required()) {
            error("Messenger::send_receive(): Preventing Deadlock by discarding synch msg.");
            BINDLE_TRACE(LogBindle, "Messenger::send_receive(): Received a synch msg %s. Replied w/error msg.",
                         or_null(reply.name()));
        } else {
            if (!queue_)
                queue_ = std::make_unique<MsgQueue>();
            // One-way messages are kept for later, so no handler runs in the middle of the
            // caller's request. wp_register_help() arranges for the queue to be worked off.
            queue_->add(reply);
            wp_register_help();
            // After a rude disconnect no response can come, so the wait ends; the queued message
            // still reaches its handler later.
            if (reply.is("RUDE_DISCONNECT")) {
                reply.ignore_rest();
                break;
            }
        }
        reply.reset();
    }
    return valid_msg(auth_style(), reply);
}

bool Messenger::reply(MsgSnd &msg)
{
    // Marks the message as the response, which is what the peer's send_receive() waits for. Unlike
    // in send(), replied_ holds whether the sending worked.
    msg.response();
    replied_ = msg.snd_via(port_);
    return replied_;
}

bool Messenger::error(const char *text)
{
    MsgSndError msg(this, "ERROR");
    msg.p_zstr(text);
    return send(msg);
}

bool Messenger::connected() const { return port_ && !port_->disconnected(); }

int Messenger::nettype() const { return port_ ? port_->transport()->address().type() : 0; }

bool Messenger::raw_snd(const char *text)
{
    MsgSnd msg(this, "RAW");
    msg.p_zstr(text);
    return send(msg);
}

bool Messenger::raw_snd_sync(const char *text)
{
    MsgSnd msg(this, "RAW_SYNC");
    msg.p_zstr(text);
    MsgRcv answer;
    if (send_receive(msg, answer) && answer.is("RAW_SYNC"))
        return true;
    GErr::warn("Messenger::raw_snd_sync(): bad reply '%s'", or_null(answer.name()));
    return false;
}

void Messenger::handle_message(AuthStyle style)
{
    // Queued messages arrived earlier and are handled first, which keeps the order of arrival.
    // Their handlers may close the connection, so connected() is tested afterwards.
    if (work_cookie_)
        handle_workproc();
    if (!connected())
        return;
    MsgRcv msg;
    if (!receive(msg))
        return;
    handle_message_help(style, msg);
}

void Messenger::handle_workproc()
{
    if (!work_cookie_)
        GErr::panic("Messenger::handle_workproc(): no workproc registered");
    // The queue is looked at afresh each round, because a handler may call send_receive() and add
    // to it. Those messages are handled before the cookie is given up.
    while (queue_ && queue_->queue_is_not_empty()) {
        std::unique_ptr<MsgRcv> msg = queue_->remove();
        BINDLE_TRACE(LogBindle, "Messenger::handle_workproc(): msg %s", or_null(msg->name()));
        handle_message_help(auth_style(), *msg);
    }
    if (notifier_)
        notifier_->wp_deregister(work_cookie_);
    work_cookie_ = nullptr;
}

void Messenger::handle_message_help(AuthStyle style, MsgRcv &msg)
{
    // A refused message enters neither the counts nor the dispatcher; valid_msg() has already sent
    // any error reply.
    if (!valid_msg(style, msg))
        return;
    if (msg.reply_required()) {
        ++stats_.received_requests;
        stats_.received_request_bytes += msg.size();
    } else {
        ++stats_.received;
        stats_.received_bytes += msg.size();
    }
    // Cleared just before the handler runs, so that earlier sends do not count as its answer.
    replied_ = false;
    in_handler_ = true;
    bool handled = dispatcher_.dispatch(msg);
    in_handler_ = false;
    if (!msg.reply_required())
        return;
    if (handled) {
        // A handler may put off its answer, provided it marks the message as deferred; otherwise
        // the peer gets "no reply" and does not wait forever.
        if (!replied_ && !msg.reply_deferred()) {
            GErr::warn("Messenger::handle_message_help: implementation of '%s' forgot to reply", or_null(msg.name()));
            error("no reply");
        }
    } else {
        error(msg.erroneous() || msg.underflow() ? "decode" : "unrecognized");
    }
}

MsgStats Messenger::get_stats_and_reset()
{
    MsgStats stats = stats_;
    stats_ = MsgStats{};
    return stats;
}

// The style passed in must be the messenger's own. A message that fails the check is answered with
// an error only if the peer waits for a reply.
bool Messenger::valid_msg(AuthStyle style, MsgRcv &msg)
{
    if (style != auth_style())
        GErr::panic("Messenger::valid_msg(): style %d is not the messenger's %d", style, auth_style());
    std::string reason;
    if (ck_auth(msg, reason))
        return true;
    GErr::warn("Messenger::valid_msg(): %s", reason.c_str());
    if (msg.reply_required())
        error("no authorisation");
    return false;
}

bool Messenger::ck_auth(MsgRcv &msg, std::string &reason)
{
    if (!msg.more()) {
        reason = "no Auth";
        msg.ignore_rest();
        return false;
    }
    // The credential is read even for a local message, whose result does not depend on it: this
    // moves the read position to the first field the decoder expects.
    std::unique_ptr<Auth> credential = Auth::make_from_msg(msg);
    if (msg.local())
        return true;
    // Made at the first message from a non-local peer and kept for later ones.
    if (!validator_)
        validator_ = Validator::make_from_style(auth_style());
    const char *text = credential ? credential->cred_str() : "NONE";
    // Tested before validate(), so a credential that could not be read properly never reaches the
    // validator. A missing one is passed on as null and appears as "NONE" in the reason.
    if (msg.erroneous()) {
        reason = "bad Auth";
    } else if (!validator_->validate(credential.get())) {
        reason = std::string("unauthorized Auth(") + text + ")";
    } else {
        BINDLE_TRACE(LogBindle, "ck_auth(): Auth(%s)", text);
        return true;
    }
    msg.ignore_rest();
    return false;
}
