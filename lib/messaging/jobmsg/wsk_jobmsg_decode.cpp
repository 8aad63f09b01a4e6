/*
 * Restores one object from an XDR memory stream and turns the stream state or an RWInternalErr
 * into a status.
 */
#include "wsk_jobmsg_decode.h"

#include <algorithm>
#include <climits>

#include "rwpersist.h"

Wsk_jobmsg_decoded wsk_jobmsg_decode(const void *data, std::size_t size)
{
    Wsk_jobmsg_decoded result;
    XDR xdrs;
    // Decoding only reads the buffer.
    xdrmem_create(&xdrs, static_cast<char *>(const_cast<void *>(data)),
                  static_cast<u_int>(std::min<std::size_t>(size, UINT_MAX)), XDR_DECODE);
    RWXDRistream s(&xdrs);
    try {
        std::unique_ptr<RWCollectable> obj(recursiveRestoreFrom(s, nullptr));
        if (s.good() && obj) {
            result.status = Wsk_jobmsg_decoded::COMPLETE;
            result.object = std::move(obj);
            result.used = xdr_getpos(&xdrs);
        } else {
            // A null object from a good stream is BAD, as more bytes would not help; a failed
            // stream is INCOMPLETE only when it has reached the end.
            result.status = s.good() || !s.eof() ? Wsk_jobmsg_decoded::BAD : Wsk_jobmsg_decoded::INCOMPLETE;
        }
    } catch (const RWInternalErr &e) {
        result.status = Wsk_jobmsg_decoded::BAD;
        result.error = e.what();
    }
    xdr_destroy(&xdrs);
    return result;
}
