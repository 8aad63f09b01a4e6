// The three messages of the build GUI on the wire: their exact bytes, a real pipe, and the
// non-blocking decoder over bytes in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "jobmsg_examples.h"
#include "wsk_jobmsg_decode.h"

namespace {

// Both messages must come with their cursors in front of the first command; the loop leaves them
// on the last one.
void expect_start_equal(Wsk_BsToolJobStartMsg &a, Wsk_BsToolJobStartMsg &b)
{
    EXPECT_STREQ(a.getHost(), b.getHost());
    EXPECT_STREQ(a.getUser(), b.getUser());
    EXPECT_STREQ(a.getTarget(), b.getTarget());
    EXPECT_EQ(a.getJobId(), b.getJobId());
    // Fatal, so the loop does not run on lists of different length. It ends just this helper, not
    // the calling test.
    ASSERT_EQ(a.elementCount(), b.elementCount());
    for (std::size_t i = 0; i < a.elementCount(); ++i) {
        // nextCmd has to come first: it moves the cursor to the command whose options getOptions
        // then reads.
        EXPECT_STREQ(a.nextCmd(), b.nextCmd());
        EXPECT_EQ(a.getOptions(), b.getOptions());
    }
    EXPECT_TRUE(a.isEqual(&b));
}

void expect_result_equal(Wsk_BsToolJobResultMsg &a, Wsk_BsToolJobResultMsg &b)
{
    EXPECT_EQ(a.getId(), b.getId());
    EXPECT_EQ(a.getCmdStatus(), b.getCmdStatus());
    EXPECT_EQ(a.getJobStatus(), b.getJobStatus());
    for (const char *line; (line = a.nextOutput());)
        EXPECT_STREQ(line, b.nextOutput());
    // The loop follows A, so this is what finds extra lines in B.
    EXPECT_EQ(b.nextOutput(), nullptr);
}

void expect_rsrc_equal(Wsk_BsToolRsrcInfoMsg &a, Wsk_BsToolRsrcInfoMsg &b)
{
    for (auto ea = a.next(); ea; ea = a.next()) {
        auto eb = b.next();
        // Fatal, because a shorter B has no entry to read from.
        ASSERT_TRUE(eb);
        EXPECT_EQ(ea->host, eb->host);
        EXPECT_EQ(ea->max, eb->max);
    }
    EXPECT_FALSE(b.next());
}

TEST(Wire, WorkedExamplesByteForByte)
{
    struct Case {
        const char *name;
        std::unique_ptr<RWCollectable> msg;
        const char *hex_text;
        std::size_t size;
    } cases[] = {
        {"job start", example_job_start(), job_start_hex, 304},
        {"job result", example_job_result(), job_result_hex, 172},
        {"resources", example_rsrc_info(), rsrc_info_hex, 64},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected = hex(c.hex_text);
        // The size is also given as a plain number, so a unit lost from the hex text is told apart
        // from a wrong encoding.
        ASSERT_EQ(expected.size(), c.size);
        EXPECT_EQ(encode(c.msg.get()), expected);
        EXPECT_EQ(recursiveStoreSize(c.msg.get()), c.size);
    }
}

// One thread writes everything before it reads, so the messages, 304 + 172 + 64 = 540 bytes, must
// fit into the pipe. More than its capacity would block the writer.
TEST(Wire, ThroughARealPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE *out = fdopen(fds[1], "w");
    FILE *in = fdopen(fds[0], "r");
    ASSERT_TRUE(out && in);
    auto start = example_job_start();
    auto result = example_job_result();
    auto rsrc = example_rsrc_info();
    XDR enc;
    xdrstdio_create(&enc, out, XDR_ENCODE);
    for (RWCollectable *msg : std::initializer_list<RWCollectable *>{start.get(), result.get(), rsrc.get()})
        ASSERT_TRUE(xdr(&enc, msg));
    xdr_destroy(&enc);
    // Closes the write end too. While it stayed open, the fourth read below would wait instead of
    // meeting the end of the file.
    fclose(out);

    XDR dec;
    xdrstdio_create(&dec, in, XDR_DECODE);
    std::unique_ptr<RWCollectable> got[3];
    for (auto &g : got) {
        RWCollectable *obj = nullptr;
        EXPECT_TRUE(xdr(&dec, obj));
        // Owned before the assertion, so nothing leaks when a check fails.
        g.reset(obj);
        ASSERT_TRUE(g);
    }
    // Starts from a non-null value that is never followed, to show that a failed read itself sets
    // the pointer to null.
    RWCollectable *end = reinterpret_cast<RWCollectable *>(1);
    EXPECT_FALSE(xdr(&dec, end));
    EXPECT_EQ(end, nullptr);
    xdr_destroy(&dec);
    fclose(in);

    // These checks are fatal because the static_casts below are valid just for objects of exactly
    // these classes.
    ASSERT_EQ(got[0]->isA(), WSK_BSTOOL_JOB_START_MSG_ID);
    ASSERT_EQ(got[1]->isA(), WSK_BSTOOL_JOB_RESULT_MSG_ID);
    ASSERT_EQ(got[2]->isA(), WSK_BSTOOL_RSRC_INFO_MSG_ID);
    expect_start_equal(*start, static_cast<Wsk_BsToolJobStartMsg &>(*got[0]));
    expect_result_equal(*result, static_cast<Wsk_BsToolJobResultMsg &>(*got[1]));
    expect_rsrc_equal(*rsrc, static_cast<Wsk_BsToolRsrcInfoMsg &>(*got[2]));
}

TEST(Wire, CutMessageKeepsTheMembersRead)
{
    Bytes whole = hex(job_start_hex);
    // Cuts at each unit boundary, from no bytes at all up to 300 of the 304.
    for (std::size_t cut = 0; cut < whole.size(); cut += 4) {
        SCOPED_TRACE(cut);
        Decoded d = decode(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(d.ok);
        auto *msg = dynamic_cast<Wsk_BsToolJobStartMsg *>(d.obj.get());
        // The header of the message takes three units, so the object exists from byte 12 on, even
        // when nothing follows.
        ASSERT_EQ(msg != nullptr, cut >= 12);
        if (!msg)
            continue;
        // A member holds its value once the value's units are in, a command once its header is.
        EXPECT_EQ(msg->getJobId(), cut >= 52 ? 3 : 0);
        // The unit with "all" occupies bytes 96 to 99, so a cut at 100 is the first to include it.
        EXPECT_STREQ(msg->getTarget(), cut >= 100 ? "all" : "");
        // The command's header occupies bytes 120 to 131; its options and text may still be
        // missing when it is counted.
        EXPECT_EQ(msg->elementCount(), cut >= 132 ? 1u : 0u);
        // The user's text unit ends at byte 236 and the host's at 264, so cuts between the two
        // give a user without a host.
        EXPECT_STREQ(msg->getUser(), cut >= 236 ? "u" : "");
        EXPECT_STREQ(msg->getHost(), cut >= 264 ? "h" : "");
    }
}

TEST(MemoryDecoder, OneAndAHalfMessages)
{
    Bytes start = hex(job_start_hex), result = hex(job_result_hex);
    Bytes buf = start + Bytes(result.begin(), result.begin() + 86);
    Wsk_jobmsg_decoded first = wsk_jobmsg_decode(buf.data(), buf.size());
    ASSERT_EQ(first.status, Wsk_jobmsg_decoded::COMPLETE);
    // The number of bytes used is where the next message begins; the second call starts from
    // there.
    EXPECT_EQ(first.used, start.size());
    auto *msg = dynamic_cast<Wsk_BsToolJobStartMsg *>(first.object.get());
    ASSERT_TRUE(msg);
    expect_start_equal(*example_job_start(), *msg);

    Wsk_jobmsg_decoded second = wsk_jobmsg_decode(buf.data() + first.used, buf.size() - first.used);
    EXPECT_EQ(second.status, Wsk_jobmsg_decoded::INCOMPLETE);
    // An incomplete message uses nothing, so the caller can keep these bytes and try again once
    // more have arrived.
    EXPECT_EQ(second.used, 0u);
    EXPECT_FALSE(second.object);
}

TEST(MemoryDecoder, EveryPrefixIsIncomplete)
{
    for (const char *text : {job_start_hex, job_result_hex, rsrc_info_hex}) {
        Bytes whole = hex(text);
        // Goes byte by byte, so it also covers the empty buffer and cuts inside a unit. Too few
        // bytes must not be reported as bad input.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            Wsk_jobmsg_decoded d = wsk_jobmsg_decode(whole.data(), n);
            EXPECT_EQ(d.status, Wsk_jobmsg_decoded::INCOMPLETE) << n;
            EXPECT_FALSE(d.object);
        }
        EXPECT_EQ(wsk_jobmsg_decode(whole.data(), whole.size()).status, Wsk_jobmsg_decoded::COMPLETE);
    }
}

TEST(MemoryDecoder, BadInput)
{
    // Input that no further bytes could mend is bad, not incomplete: the unknown class is refused
    // on its header alone, with 0x311 reported as 3 * 256 + 17 = 785. The error text stays empty
    // for the wrong tag and for the null reference, number 0, which names no object.
    struct Case {
        const char *name;
        const char *hex_text;
        const char *error;
    } cases[] = {
        {"first tag x", "00 00 00 78", ""},
        {"reference to an object not read", "00 00 00 40 00 00 00 01", "[REF] Bad persistence reference"},
        {"unknown class", "00 00 00 3a 00 00 03 11 00 00 00 7b",
         "[NOCREATE] RWFactory: no create function for class with ID 785 (0x311)"},
        {"a null reference is no message", "00 00 00 40 00 00 00 00", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = hex(c.hex_text);
        Wsk_jobmsg_decoded d = wsk_jobmsg_decode(bytes.data(), bytes.size());
        EXPECT_EQ(d.status, Wsk_jobmsg_decoded::BAD);
        EXPECT_EQ(d.error, c.error);
        EXPECT_FALSE(d.object);
    }
}

}  // namespace
