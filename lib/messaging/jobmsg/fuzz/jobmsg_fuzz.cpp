// Fuzz entry point: every message of the input through both decoders (the XDR stream of the
// build GUI's pipe and the memory decoder), every accessor the build GUI uses, copy,
// comparison, sizes, and a re-encoding that must decode to the same object.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "rw_stream_cases.h"
#include "wsk_job.h"
#include "wsk_job_result.h"
#include "wsk_jobmsg_decode.h"
#include "wsk_rsrc_info.h"

namespace {

// Has static storage, so its constructor has run before the first input is decoded.
const RWRegister<NamedThing> register_named{"NamedThing"};

// Volatile, so the compiler must keep the reads whose results are added here; otherwise it could
// drop them and an invalid read would go unnoticed.
volatile std::size_t sink;

// Touches every byte up to the NUL, so a missing terminator or a dangling pointer shows under a
// memory checker. Null is accepted.
void use_text(const char *text)
{
    while (text && *text)
        sink = sink + static_cast<unsigned char>(*text++);
}

// Aborts so that the fuzzer records the input as a crash; unlike assert(), it also works in builds
// with NDEBUG.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "jobmsg_fuzz: %s\n", what);
        std::abort();
    }
}

void use_accessors(RWCollectable *obj)
{
    if (auto *start = dynamic_cast<Wsk_BsToolJobStartMsg *>(obj)) {
        use_text(start->getHost());
        use_text(start->getTarget());
        sink = sink + static_cast<std::size_t>(start->getJobId());
        // Bounded by the element count and ended early by a null command, so a mismatch between
        // the two cannot loop or dereference null.
        for (std::size_t i = 0; i < start->elementCount(); ++i) {
            const char *cmd = start->nextCmd();
            if (!cmd)
                break;
            use_text(cmd);
            sink = sink + static_cast<std::size_t>(start->getOptions());
        }
    } else if (auto *result = dynamic_cast<Wsk_BsToolJobResultMsg *>(obj)) {
        sink = sink + static_cast<std::size_t>(result->getId()) +
               static_cast<std::size_t>((result->getCmdStatus() >> 8) & 0xff);
        while (const char *line = result->nextOutput())
            use_text(line);
    } else if (auto *rsrc = dynamic_cast<Wsk_BsToolRsrcInfoMsg *>(obj)) {
        while (auto entry = rsrc->next())
            sink = sink + entry->host.size() + static_cast<std::size_t>(entry->max);
    }
}

std::vector<char> reencode(RWCollectable *obj)
{
    // The buffer is exactly the size the object claims to need. The memory stream refuses to write
    // past it, so a size reported too small fails the check below.
    std::vector<char> buf(recursiveStoreSize(obj));
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    check(xdr(&xdrs, obj), "re-encoding failed or outgrew the store size");
    // Cuts the buffer to the bytes written, so that comparing two encodings ignores unused space.
    buf.resize(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return buf;
}

// COMPLETE: OBJ was read by a call that succeeded. What a failed read kept may hold default
// members deeper than a reader accepts, so only its own encoding is checked.
void exercise(RWCollectable *obj, bool complete)
{
    // Runs first, so the copy and comparisons below work on an object whose accessors have already
    // been stepped through.
    use_accessors(obj);
    std::unique_ptr<RWCollectable> copy(obj->copy());
    check(copy->isA() == obj->isA(), "copy of another class");
    check(obj->isEqual(copy.get()), "copy not equal");
    sink = sink + obj->hash() + copy->hash() + static_cast<std::size_t>(obj->compareTo(copy.get())) +
           obj->binaryStoreSize();
    std::vector<char> bytes = reencode(obj);
    check(reencode(copy.get()) == bytes, "copy encodes differently");
    if (!complete)
        return;
    Wsk_jobmsg_decoded again = wsk_jobmsg_decode(bytes.data(), bytes.size());
    // Using fewer bytes than were written would mean that encoder and decoder disagree about where
    // the message ends.
    check(again.status == Wsk_jobmsg_decoded::COMPLETE && again.used == bytes.size(), "re-encoding does not decode");
    check(again.object->isA() == obj->isA() && again.object->isEqual(obj), "re-decoded object differs");
    check(reencode(again.object.get()) == bytes, "re-decoded object encodes differently");
}

void through_memory_decoder(const std::uint8_t *data, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        Wsk_jobmsg_decoded d = wsk_jobmsg_decode(data + at, size - at);
        if (d.status != Wsk_jobmsg_decoded::COMPLETE)
            break;
        // A count of 0 would repeat the same message forever, and one beyond the rest would make
        // size - at wrap around.
        check(d.used > 0 && d.used <= size - at, "memory decoder used no bytes or too many");
        exercise(d.object.get(), true);
        at += d.used;
    }
}

void through_stdio_stream(const std::uint8_t *data, std::size_t size)
{
    // fmemopen() may reject an empty buffer, and there would be nothing to decode. The cast below
    // is harmless because the stream is opened for reading only.
    if (size == 0)
        return;
    FILE *in = fmemopen(const_cast<std::uint8_t *>(data), size, "r");
    if (!in)
        return;
    XDR xdrs;
    xdrstdio_create(&xdrs, in, XDR_DECODE);
    for (bool more = true; more;) {
        RWCollectable *obj = nullptr;
        try {
            more = xdr(&xdrs, obj);
        } catch (const RWInternalErr &) {
            more = false;
        }
        // Takes ownership after a failure or exception too, since a partly read object may have
        // been left in obj; it is still exercised, but as incomplete.
        std::unique_ptr<RWCollectable> owned(obj);
        if (owned)
            exercise(owned.get(), more);
    }
    // Must come before fclose(), because destroying a stdio XDR stream flushes the FILE it was
    // given.
    xdr_destroy(&xdrs);
    std::fclose(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Both decoders get the same bytes from the start, each with its own position, so a stop in
    // one does not shorten the other.
    through_memory_decoder(data, size);
    through_stdio_stream(data, size);
    return 0;
}
