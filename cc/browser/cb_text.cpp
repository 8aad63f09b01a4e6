// Catalogue texts of the writer.
#include "cb_text.h"

#include "cb_support.h"
#include "msgcat.h"

namespace {
// Looks a text up by number in a message catalogue that is opened on the first lookup and then
// kept for the process.
constexpr int text_count = 866;
}

const char *cb_ex_string(int n)
{
    if (n < 0 || n >= text_count)
        cb_abort("cb_ex_string(%d) index out of range.", n);
    static Wsk_catalogue catalogue;
    static bool opened = false;
    if (!opened) {
        opened = true;
        catalogue.open("cb_writer");
    }
    return catalogue.text(1, n, cb_writer_default(n));
}
