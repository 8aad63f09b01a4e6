// lnpref: old lint records on standard input to cflow lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct Lnpref_options {
    bool underscores = false;      // -i_: keep names that begin with "_"
    bool non_functions = false;    // -ix: keep names whose type is no function
};

// Installs lnpref's message table; before i18n_init.
void lnpref_msgs_install();
// Converts INPUT (the bytes of standard input) and prints to OUT, messages to ERR; the exit
// status.
int lnpref_convert(const std::vector<std::uint8_t> &input, const Lnpref_options &options,
                   std::FILE *out, std::FILE *err);
