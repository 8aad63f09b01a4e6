// The name demangler's entry points.
//
// cplus_demangle picks the scheme by the name's first characters: "$p" and "__0" go to the
// cxfe0 scheme, "__1" to the cxfe1 scheme (falling back to cfront when cxfe1 rejects it), and
// every other name to the cfront scheme.
//
// Result codes:
//    0  demangled; the buffer holds the terminated text.
//   -1  the buffer is null or len <= 0 (nothing written), or the text did not fit: the buffer
//       then holds its first len characters and no terminator.
//    1  the name is null or empty (nothing written), or no scheme could demangle it: the mangled
//       name is copied as by a bounded copy (zero-padded up to len, no terminator when cut).
//
// Both entry points are thread-safe: one process-wide lock is held for the whole call. Inside
// a call the schemes' fatal hooks are replaced by a hook that abandons the scheme, so no input
// can end the process; the previous hooks are put back on the way out.
#ifndef FORGEBAY_DEMANGLE_H
#define FORGEBAY_DEMANGLE_H

extern "C" {

// A scheme's fatal hook: gets one message text. A hook that returns makes the scheme give up
// on the name (the scheme's parse or print function then reports failure).
typedef void (*dem_fatal_hook)(const char* message);

int cplus_demangle(const char* name, char* buffer, int len);
// The same, but the cxfe1 scheme leaves out function result types.
int cplus_demangle_noret(const char* name, char* buffer, int len);

// Writes "demangle fatal internal error: %s\n" to standard error and exits with status 1.
// Installed by default; only callers that install it themselves get it during the entry points.
void __dem_default_fatal_func(const char* message);

}  // extern "C"

#endif
