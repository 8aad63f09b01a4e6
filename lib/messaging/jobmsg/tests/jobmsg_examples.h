// The three messages of the build GUI as the distributed make writes them, and their bytes.
#pragma once
#include <memory>

#include "rw_test_bytes.h"
#include "wsk_job.h"
#include "wsk_job_result.h"
#include "wsk_rsrc_info.h"

// Job 3, immediate output 0, target "all", command "cc -c x.c" (options 0), user "u", host "h".
inline const char *const job_start_hex =
    "00 00 00 3a, 00 00 03 09, 00 00 00 7b"
    "00 00 00 3a, 00 00 03 07, 00 00 00 7b"
    "00 00 00 3a, 00 00 03 05, 00 00 00 7b"
    "00 00 00 3a, 00 00 80 0a, 00 00 00 7b, 00 00 00 03, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0a, 00 00 00 7b, 00 00 00 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 03, 00 00 00 03, 61 6c 6c 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 03 01, 00 00 00 7b, 00 00 00 01"
    "00 00 00 3a, 00 00 03 00, 00 00 00 7b"
    "00 00 00 3a, 00 00 80 0a, 00 00 00 7b, 00 00 00 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 09, 00 00 00 09, 63 63 20 2d 63 20 78 2e 63 00 00 00, 00 00 00 7d"
    "00 00 00 7d, 00 00 00 7d, 00 00 00 7d"
    "00 00 00 3a, 00 00 03 04, 00 00 00 7b"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 01, 00 00 00 01, 75 00 00 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 01, 00 00 00 01, 68 00 00 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 00, 00 00 00 00, 00 00 00 7d"
    "00 00 00 7d, 00 00 00 7d, 00 00 00 7d";

// Job 3 finished: command status 256, job status 0, one line "ok".
inline const char *const job_result_hex =
    "00 00 00 3a, 00 00 03 0f, 00 00 00 7b"
    "00 00 00 3a, 00 00 03 0e, 00 00 00 7b"
    "00 00 00 3a, 00 00 03 0c, 00 00 00 7b"
    "00 00 00 3a, 00 00 80 0a, 00 00 00 7b, 00 00 01 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0a, 00 00 00 7b, 00 00 00 00, 00 00 00 7d"
    "00 00 00 3a, 00 00 80 0a, 00 00 00 7b, 00 00 00 03, 00 00 00 7d"
    "00 00 00 7d"
    "00 00 00 3a, 00 00 03 03, 00 00 00 7b"
    "00 00 00 3a, 00 00 80 33, 00 00 00 7b, 00 00 00 01"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 02, 00 00 00 02, 6f 6b 00 00, 00 00 00 7d"
    "00 00 00 7d, 00 00 00 7d, 00 00 00 7d, 00 00 00 7d";

// One server "h1 2".
inline const char *const rsrc_info_hex =
    "00 00 00 3a, 00 00 03 10, 00 00 00 7b"
    "00 00 00 3a, 00 00 80 33, 00 00 00 7b, 00 00 00 01"
    "00 00 00 3a, 00 00 80 0b, 00 00 00 7b, 00 00 00 04, 00 00 00 04, 68 31 20 32, 00 00 00 7d"
    "00 00 00 7d, 00 00 00 7d";

// Builds the object whose encoding must be job_start_hex byte for byte, so a change to either
// needs the same change in the other.
inline std::unique_ptr<Wsk_BsToolJobStartMsg> example_job_start()
{
    // The host comes before the user here, while the bytes carry the user first: 75 is "u", and
    // 68, "h", follows it.
    auto msg = std::make_unique<Wsk_BsToolJobStartMsg>(3, "all", "h", "u");
    // The nine characters are padded with three zero bytes to fill whole units of four. On the
    // wire the options number stands before the text, the reverse of the argument order.
    msg->appendCmd(new Wsk_HivebuildCommand("cc -c x.c", 0));
    return msg;
}

// Every call makes a new object, so two calls give messages with equal contents and separate
// identities, which the comparison test relies on.
inline std::unique_ptr<Wsk_BsToolJobResultMsg> example_job_result()
{
    auto msg = std::make_unique<Wsk_BsToolJobResultMsg>();
    // The arguments are id, command status and job status; the bytes hold them as command status
    // (00 00 01 00 is 256), job status and then id.
    msg->setResult(3, 256, 0);
    // Becomes the single element of the output list: length 2, then 6f 6b and two bytes of
    // padding.
    msg->appendOutput("ok");
    return msg;
}

inline std::unique_ptr<Wsk_BsToolRsrcInfoMsg> example_rsrc_info()
{
    auto msg = std::make_unique<Wsk_BsToolRsrcInfoMsg>();
    // Host and maximum travel as one text, which next() splits into "h1" and 2. Its four
    // characters fill a unit, so no padding follows and no terminating zero is sent.
    msg->getServers().append(new RWCollectableString("h1 2"));
    return msg;
}
