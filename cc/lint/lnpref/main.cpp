// lnpref [-i_] [-ix] [-V]: old lint records on standard input to cflow lines.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cflow_msg_msgs.h"
#include "i18n.h"
#include "lnpref.h"

namespace {
int usage()
{
    std::fprintf(stderr, "%s", get_msg(E_LNPREF_USAGE));
    i18n_fini();
    return 1;
}
}

int main(int argc, char **argv)
{
    std::string arg0 = argc > 0 ? argv[0] : "";
    // The directory handed to i18n_init is cut from argv[0]: "bin/lnpref" gives "bin", a bare
    // "lnpref" gives ".".
    std::size_t slash = arg0.rfind('/');
    std::string rundir = slash == std::string::npos ? "." : arg0.substr(0, slash);
    lnpref_msgs_install();
    i18n_init(rundir.c_str());
    Lnpref_options options;
    int c;
    while ((c = getopt(argc, argv, "i:V")) != -1) {
        if (c == 'V') {
            std::fprintf(stderr, "cflow: %s\n", "Forgebay Compilers 5.0 98/12/15");
            i18n_fini();
            return 0;
        }
        // Just the first character after -i counts, so "-i_abc" acts as "-i_". Another letter is
        // reported and skipped without changing the exit status.
        if (c == 'i' && optarg[0] == '_')
            options.underscores = true;
        else if (c == 'i' && optarg[0] == 'x')
            options.non_functions = true;
        else if (c == 'i')
            std::fprintf(stderr, get_msg(E_LNPREF_BAD_OPTION), 'i');
        else
            return usage();  // the scanner has named the option
    }
    if (optind < argc)  // the records come on standard input only
        return usage();
    std::vector<std::uint8_t> input;
    std::uint8_t buf[65536];
    std::size_t n;
    try {
        // The insert can throw as the input grows, which is why the whole loop stands in the try
        // block.
        while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
            input.insert(input.end(), buf, buf + n);
    } catch (const std::bad_alloc &) {
        std::fputs(get_msg(E_LNPREF_OUT_OF_HEAP_SPACE), stderr);
        i18n_fini();
        return 1;
    }
    // fread returns 0 at the end and on an error alike; without this test a half-read input would
    // be converted as if complete.
    if (std::ferror(stdin)) {
        std::perror("lnpref");
        i18n_fini();
        return 1;
    }
    int status = lnpref_convert(input, options, stdout, stderr);
    // Output may still sit in the buffer, so a failed write may first show here.
    if (std::fflush(stdout) != 0)
        status = 1;
    i18n_fini();
    return status;
}
