// Texts of the browsing tools' shared table that the writer prints (catalogue "cb_writer").
#pragma once
#include "cb_writer_msgs.h"

// Text N (0 to 865) from the catalogue, else its default; any other N is an internal error.
const char *cb_ex_string(int n);
