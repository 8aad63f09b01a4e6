// Decoding a job message from bytes in memory, for a reader that must never block: the
// bytes at hand hold a whole message, only the start of one, or something that is none.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "rwcollect.h"

struct Wsk_jobmsg_decoded {
    enum Status { COMPLETE, INCOMPLETE, BAD };
    Status status = INCOMPLETE;
    std::unique_ptr<RWCollectable> object;  // COMPLETE only
    std::size_t used = 0;                   // bytes of the message (COMPLETE only)
    std::string error;                      // BAD: the library's internal error, if one was raised
};

// Decodes the message at the start of DATA. INCOMPLETE when the bytes end inside it: nothing
// is used or kept, and the caller retries with more bytes.
Wsk_jobmsg_decoded wsk_jobmsg_decode(const void *data, std::size_t size);
