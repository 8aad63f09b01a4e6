/*
 * Lets two messengers talk over a real connection and checks requests, replies, queued messages,
 * errors and a broken link. Each test hands run_pair() two functions, one for each end: the first
 * leaves its results in captured variables, the second reports by its return value, where 0 means
 * success and which run_pair() passes on. Raw texts that were dispatched collect in the
 * messenger's raws, so their order shows when a message was handled. The queue that holds messages
 * back during a wait is also tested alone at the end.
 */
#include "bindle_pair.h"
#include "bindle_test_util.h"

#include <gtest/gtest.h>

namespace {

// The warnings without the program's prefix.
std::vector<std::string> texts(const WarningRecorder &recorder)
{
    std::vector<std::string> out;
    for (const std::string &w : recorder.warnings()) {
        const std::string mark = "warning: ";
        size_t at = w.find(mark);
        out.push_back(at == std::string::npos ? w : w.substr(at + mark.size()));
    }
    return out;
}

TEST(Messenger, RawAndRawSyncRoundTripsAndTheirCounters)
{
    MsgStats server_stats;
    std::vector<std::string> raws;
    int verdict = run_pair(
        [&](Port *port) {
            PortMessenger m(port, Auth_NONE);
            // The size is tested first, so that handle_next() does not wait for a third message
            // that is not coming; its false result ends the loop when the link is gone.
            while (m.raws.size() < 2 && m.handle_next())
                ;
            raws = m.raws;
            server_stats = m.get_stats_and_reset();
            EXPECT_EQ(m.get_stats().received, 0u);
        },
        [](Port *port) {
            PortMessenger m(port, Auth_NONE);
            if (!m.raw_snd("one way") || !m.raw_snd_sync("both ways"))
                return 1;
            // The counts cover the body without the 8-byte header. "RAW" with "one way": 4 + 4 for
            // the name, 4 for flags and version, 4 for the credential, 4 + 8 for the text, 28
            // together. "RAW_SYNC" with "both ways": 4 + 9, 1 padding, 4, 2 padding, 4, then 4 +
            // 10, which makes 38.
            MsgStats s = m.get_stats();
            // "RAW" body: name, flags, version, no credential, the text.
            return s.sent == 1 && s.sent_bytes == 28 && s.requests == 1 && s.request_bytes == 38 &&
                           s.received == 0 && s.received_requests == 0
                       ? 0
                       : 2;
        });
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(raws, (std::vector<std::string>{"one way", "both ways"}));
    EXPECT_EQ(server_stats.received, 1u);
    EXPECT_EQ(server_stats.received_bytes, 28u);
    EXPECT_EQ(server_stats.received_requests, 1u);
    EXPECT_EQ(server_stats.received_request_bytes, 38u);
    EXPECT_EQ(server_stats.sent, 0u) << "a reply is not counted";
    EXPECT_EQ(server_stats.requests, 0u);
}

const char deadlock[] = "Messenger::send_receive(): Preventing Deadlock by discarding synch msg.";

TEST(Messenger, RequestsCrossingEachOtherBothFail)
{
    // Both ends send a request and then wait for a reply, so each finds the other's request where
    // its reply should be. Waiting on would block both for good; instead both calls return false
    // and the reply holds the error text.
    std::string mine;
    bool ok = true;
    int verdict = run_pair(
        [&](Port *port) {
            PortMessenger m(port, Auth_NONE);
            MsgSnd request(&m, "RAW_SYNC");
            request.p_zstr("from the server");
            MsgRcv reply;
            ok = m.send_receive(request, reply);
            mine = error_text(reply);
        },
        [](Port *port) {
            PortMessenger m(port, Auth_NONE);
            MsgSnd request(&m, "RAW_SYNC");
            request.p_zstr("from the client");
            MsgRcv reply;
            return !m.send_receive(request, reply) && error_text(reply) == deadlock ? 0 : 1;
        });
    EXPECT_EQ(verdict, 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mine, deadlock);
}

TEST(Messenger, OneWayMessageDuringAWaitIsHandledAfterItBeforeLaterOnes)
{
    std::vector<std::string> during_wait, after;
    bool ok = false, pending = false;
    int verdict = run_pair(
        [&](Port *port) {
            PortMessenger m(port, Auth_NONE);
            ok = m.raw_snd_sync("ask");
            // Both values are taken before the loop below, which dispatches the queued message and
            // so changes them.
            during_wait = m.raws;
            pending = m.work_pending();
            while (m.raws.size() < 2 && m.handle_next())
                ;
            after = m.raws;
        },
        [](Port *port) {
            PortMessenger m(port, Auth_NONE);
            MsgRcv request;
            // receive() hands the request over without dispatching it. That leaves room to send
            // "early" before the reply, so the other end meets it in the middle of its wait.
            if (!m.receive(request) || !request.is("RAW_SYNC"))
                return 1;
            m.raw_snd("early");
            m.handle_message_help(Auth_NONE, request);
            m.raw_snd("late");
            return 0;
        });
    EXPECT_EQ(verdict, 0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(during_wait.empty()) << "nothing is dispatched during the wait";
    EXPECT_TRUE(pending) << "the queue waits for the work procedure";
    EXPECT_EQ(after, (std::vector<std::string>{"early", "late"}));
}

// A request the server cannot answer properly: the "ERROR" text and the server's warnings.
struct Refusal {
    const char *name;
    bool with_field;
    const char *error;
    std::vector<std::string> warnings;
};

TEST(Messenger, RequestsWithoutAProperAnswerGetAnError)
{
    // NO_DECODER is not registered at the other end. LEAVES_BYTES carries an int its decoder does
    // not read, so four bytes are left over. SILENT has no arguments, so its empty decoder passes
    // the decode check and fails only for not replying.
    const std::vector<Refusal> cases = {
        {"NO_DECODER", false, "unrecognized", {}},
        {"LEAVES_BYTES", true, "decode", {"Dispatcher::dispatch(): decode error in msg 'LEAVES_BYTES'"}},
        {"SILENT", false, "no reply", {"Messenger::handle_message_help: implementation of 'SILENT' forgot to reply"}},
    };
    for (const Refusal &c : cases) {
        WarningRecorder recorder;
        std::string got;
        int verdict = run_pair(
            [&](Port *port) {
                PortMessenger m(port, Auth_NONE);
                m.decoder_register("LEAVES_BYTES", [](MsgRcv *) {});
                m.decoder_register("SILENT", [](MsgRcv *) {});
                m.handle_next();
            },
            [&](Port *port) {
                PortMessenger m(port, Auth_NONE);
                MsgSnd request(&m, c.name);
                if (c.with_field)
                    request.p_int(7);
                MsgRcv reply;
                return !m.send_receive(request, reply) && error_text(reply) == c.error ? 0 : 1;
            });
        EXPECT_EQ(verdict, 0) << c.name;
        EXPECT_EQ(texts(recorder), c.warnings) << c.name;
    }
}

TEST(Messenger, DecoderSendingAnyMessageHasReplied)
{
    WarningRecorder recorder;
    int verdict = run_pair(
        [&](Port *port) {
            PortMessenger m(port, Auth_NONE);
            m.decoder_register("ASK", [&m](MsgRcv *) { m.raw_snd("instead of a reply"); });
            m.handle_next();
        },
        [](Port *port) {
            PortMessenger m(port, Auth_NONE);
            MsgSnd ask(&m, "ASK");
            // The request is marked by hand and sent with send(), because the answer is an
            // ordinary "RAW": a wait in send_receive() would queue that message instead of taking
            // it as the reply.
            ask.reply_required();
            m.send(ask);
            MsgRcv got;
            return m.receive(got) && got.is("RAW") ? 0 : 1;
        });
    EXPECT_EQ(verdict, 0);
    EXPECT_TRUE(recorder.warnings().empty());
}

TEST(Messenger, BrokenLinkDuringAWaitGivesRudeDisconnect)
{
    bool ok = false;
    std::string name;
    bool still_connected = true;
    int verdict = run_pair(
        [&](Port *port) {
            PortMessenger m(port, Auth_NONE);
            MsgSnd request(&m, "RAW_SYNC");
            request.p_zstr("never answered");
            MsgRcv reply;
            // A lost link counts as an answer: the call returns true and the reply is a made-up
            // RUDE_DISCONNECT. Callers have to look at the reply's name, not just at the result.
            ok = m.send_receive(request, reply);
            name = reply.name() ? reply.name() : "";
            // The wait only hands the disconnect to its caller. Its handling is left to the work
            // procedure, which is called here directly since no notifier loop is running.
            m.handle_workproc();
            still_connected = m.connected();
        },
        [](Port *port) {
            // The request is read and left unanswered; the end of this function closes the link
            // while the other side waits.
            MsgRcv request;
            return request.rcv_via(port) ? 0 : 1;
        });
    EXPECT_EQ(verdict, 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, "RUDE_DISCONNECT");
    EXPECT_FALSE(still_connected) << "the rude-disconnect handling ran from the work procedure";
}

} // namespace

TEST(MsgQueue, TakesInOrderUnlinksAnyAndWarnsWhenDroppedFull)
{
    MsgRcv msg;
    msg.become_rude_disconnect();
    WarningRecorder recorder;
    {
        MsgQueue queue;
        EXPECT_FALSE(queue.queue_is_not_empty());
        EXPECT_EQ(queue.remove(), nullptr);
        for (int i = 0; i < 3; ++i)
            queue.add(msg);
        MsgRcv *head = queue.get();
        // del() hands over ownership. Keeping the message alive in this variable also keeps its
        // address from being used again, which the comparisons with head below rely on.
        std::unique_ptr<MsgRcv> unlinked = queue.del(head);
        EXPECT_EQ(unlinked.get(), head);
        EXPECT_NE(queue.get(), head);
        EXPECT_EQ(queue.del(head), nullptr) << "a message unlinked once is no longer queued";
        EXPECT_EQ(queue.del(&msg), nullptr) << "the caller's own message was never queued";
        MsgRcv *second = queue.get();
        EXPECT_EQ(queue.remove().get(), second);
        // Of three messages one was unlinked and one removed, so one is left for the destructor to
        // warn about.
        EXPECT_TRUE(queue.queue_is_not_empty());
        EXPECT_TRUE(recorder.warnings().empty());
    }
    ASSERT_EQ(texts(recorder).size(), 1u);
    EXPECT_EQ(texts(recorder)[0], "MsgQueue::~MsgQueue(): queue is NOT empty.");
}
