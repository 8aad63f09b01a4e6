// The targets of a makefile as "hivebuild -T" lists them, for the target chooser.
#pragma once
#include <string>
#include <vector>

#include "wsk_err.h"

// "<Default>" and the names without a "." in byte order, then those with a "." in byte order.
// MAKEFILE empty or "<Default>": hivebuild's own choice. Errors: hivebuild not found, the
// listing could not be started or failed.
Wsk_errp bs_get_make_targets(const std::string &directory, const std::string &makefile,
                             std::vector<std::string> &out);
// The shell line of the listing: every word quoted, no listing unless the cd succeeded.
std::string bs_make_targets_command(const std::string &program, const std::string &directory,
                                    const std::string &makefile);
