// A catgets catalogue with English defaults: texts come from the catalogue when it is open
// and holds the message, else from the built-in table.
#pragma once
#include <nl_types.h>

class Wsk_catalogue {
public:
    Wsk_catalogue() = default;
    Wsk_catalogue(const Wsk_catalogue &) = delete;
    Wsk_catalogue &operator=(const Wsk_catalogue &) = delete;
    ~Wsk_catalogue() { close(); }

    // Opens NAME through NLSPATH (catopen with NL_CAT_LOCALE); a missing file is no error:
    // every look-up then gives its default.
    void open(const char *name);
    // The libraries' init: opens NAME when NLSPATH is set (result 0); otherwise prints
    // MISSING_NLSPATH on standard error and returns 1, leaving every text at its default.
    int open_when_nlspath_set(const char *name, const char *missing_nlspath =
                                  "Internal error: Set NLSPATH before opening catalogue file\n");
    void close();
    bool is_open() const { return open_; }
    const char *text(int set, int number, const char *dflt) const;

private:
    // Closed while zero-initialised too, so a catalogue of static storage answers with its
    // defaults even before its constructor has run.
    bool open_ = false;
    nl_catd catd_{};
};
