/*
 * Serves texts from one catalogue shared by the whole process; without a caller's default, the
 * built-in table's text is the fallback.
 */
#include "analyzer_cat.h"

#include "msgcat.h"

namespace {
Wsk_catalogue catalogue;
}

void an_catalogue_open() {
  if (!catalogue.is_open()) catalogue.open(an_catalogue_name);
}

void close_catalogue() { catalogue.close(); }

const char* an_text(int set, int number) { return an_text(set, number, an_default(set, number)); }

const char* an_text(int set, int number, const char* dflt) {
  return catalogue.text(set, number, dflt);
}
