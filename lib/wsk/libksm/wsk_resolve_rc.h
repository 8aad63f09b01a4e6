// The user's resolve settings, .keystow_resrc in HOME (else the password entry's home): lines "set [no]WORD", "#" comments.
#pragma once
#include "wsk_err.h"

struct Wsk_resolve_rc {
    int start_weavediff = 0;
    int autoadvance = 0;
    int checkin_comments = 0;
    int reuse_weavediff = 0;
    int autosave = 0;

    // Changes only the flags the file names; a missing home or file is no error. Error 2032
    // for a line that does not begin with "set".
    Wsk_errp read();
    // All five lines. Error 2031 without a home directory or a writable file.
    Wsk_errp write() const;
    // One line of the file (no line end) applied to the flags; false when it is no "set" line.
    bool parse_line(const char *line);
};
