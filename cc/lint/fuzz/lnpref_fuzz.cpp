// The fuzz entry of lnpref's reader: the input is standard input's bytes, converted with and
// without -i_ -ix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lnpref.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static std::FILE *sink = [] {
        lnpref_msgs_install();
        std::FILE *f = std::fopen("/dev/null", "w");
        if (!f)
            std::abort();
        return f;
    }();
    std::vector<std::uint8_t> input(data, data + size);
    Lnpref_options options;
    lnpref_convert(input, options, sink, sink);
    options.underscores = options.non_functions = true;
    lnpref_convert(input, options, sink, sink);
    return 0;
}
