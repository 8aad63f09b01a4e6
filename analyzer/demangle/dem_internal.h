// Shared by the demangler's modules; not for callers.
#ifndef FORGEBAY_DEM_INTERNAL_H
#define FORGEBAY_DEM_INTERNAL_H

#include <string>

#include "dem_cfront.h"
#include "demangle.h"

namespace dem {

// Thrown inside a scheme when its fatal hook returned; caught at the scheme's own entry
// (parse or print function), which then reports failure. It never leaves the library.
struct Abandon {};

// Calls the hook (the default hook when none is set); when the hook returns, abandons.
[[noreturn]] void fatal(dem_fatal_hook hook, const char* message);

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ident(int c) { return is_alpha(c) || is_digit(c) || c == '_'; }

// cfront printing into a std::string; a text of DEM_CFRONT_BUFSIZE characters or more abandons.
std::string cf_print_class(const dem_class* c);
std::string cf_print_arglist(const dem_arg* first, int flag);
std::string cf_print_arg(const dem_arg* a, int flag);
std::string cf_print_func(const dem_name* p);
std::string cf_print_name(const dem_name* p);
[[noreturn]] void cf_fatal(const char* message);  // the cfront hook, then abandon

// The bounded copy of a finished text into the caller's buffer: zero-padded up to len, exactly
// len characters and no terminator when the text is len or longer. Returns status when it is
// not 0, else -1 when the text did not fit, else 0.
int copy_text(const char* text, char* buffer, int len, int status);

// Hand-over to the cxfe1 scheme, called once by the entry points for a name that begins with
// "__1" (buffer non-null, len > 0, the library lock held). It demangles with hook as the
// scheme's fatal hook (a hook that returns: the scheme then gives the name up without
// writing past its tables) and noret as the no-return option. When it succeeds (status 0 or
// 4) it copies the text with copy_text(text, buffer, len, 0), stores that result in *result
// and returns true. When the hook returned (a fixed limit exceeded: the name is well formed
// but too large), it copies the name with copy_text(name, buffer, len, 1) and returns true.
// Otherwise it writes nothing and returns false, and the name goes on to the cfront scheme.
bool cxfe1_demangle(const char* name, char* buffer, int len, int noret, dem_fatal_hook hook,
                    int* result);

// Resets the cxfe0 printing state (done by every parse and print).
void cx0_reset_print();

}  // namespace dem

#endif
