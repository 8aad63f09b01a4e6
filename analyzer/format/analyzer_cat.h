// The analyzer's message catalogue "analyzer": texts by set and number, with the built-in
// defaults of its tables (an_msgs.h) when the catalogue is closed or lacks the message.
#ifndef FORGEBAY_AN_CAT_H
#define FORGEBAY_AN_CAT_H

#include "an_msgs.h"

// Opens the catalogue through NLSPATH unless it is open; a missing file leaves the defaults.
void an_catalogue_open();
void close_catalogue();
// Text set/number, defaulting to the table's text.
const char* an_text(int set, int number);
// Text set/number, defaulting to dflt (labels that the data carry with their numbers).
const char* an_text(int set, int number, const char* dflt);

#endif
