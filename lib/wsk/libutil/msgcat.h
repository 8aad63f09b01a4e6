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
    void close();
    bool is_open() const { return catd_ != reinterpret_cast<nl_catd>(-1); }
    const char *text(int set, int number, const char *dflt) const;

private:
    nl_catd catd_ = reinterpret_cast<nl_catd>(-1);
};
