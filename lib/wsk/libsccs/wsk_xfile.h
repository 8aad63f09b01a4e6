// An s-file that a killed SCCS command left as its x-file. CSSC replaces s.NAME by removing
// it and renaming x.NAME, the whole new file, to it: killed between the two, it leaves no
// s.NAME, the whole x.NAME and a dead z.NAME.
#pragma once
#include <string>

// For the missing s-file SFILE, once its lock is free and taken: a whole x-file (its checksum
// right, and CSSC's val content with it) becomes SFILE, and the p-file entries of deltas it
// holds go, as the killed delta would have removed its own (warning 2660); any other x-file
// is kept aside as "kept.x.NAME" (a number added when that is taken; warning 2661), with the
// p-file as "kept.p.NAME" and a writable clear file of that checkout beside SCCS as
// "kept.NAME" (same number), so that a new s-file can be checked out again. Nothing is
// removed. Nothing is done while another process holds the lock.
void wsk_put_back_xfile(const std::string &sfile);

// Ends the p-file entries of the s-file SFILE whose new delta it already holds: a delta (or
// the return of its x-file) killed after its s-file took the delta and before the entry
// went. A writable clear file beside SCCS holding that delta's text is made read-only first,
// as the delta would have left it; each entry ended is warning 2662. Takes SFILE's lock for
// it (nothing is done while another process holds it); true when an entry was ended.
bool wsk_end_stale_checkouts(const std::string &sfile);
