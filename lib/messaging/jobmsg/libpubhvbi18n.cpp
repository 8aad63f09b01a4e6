/*
 * Holds the one catalogue the library's texts come from: init opens it, lookups pass a built-in
 * default along, fini closes it.
 */
#include "libpubhvbi18n.h"

Wsk_catalogue libpubhvbi18n_catd;

int libpubhvbi18n_init() { return libpubhvbi18n_catd.open_when_nlspath_set(libpubhvbi18n_catalogue_name); }

void libpubhvbi18n_fini() { libpubhvbi18n_catd.close(); }

const char *libpubhvbi18n_text(int number)
{
    return libpubhvbi18n_catd.text(libpubhvbi18n_catalogue_set, number, libpubhvbi18n_default(number));
}
