// Files of the preprocessor (stand-in): the name of the current file and the error count.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "err.h"
#include "i18n.h"
#include "mpass.h"
#include "mpass_files.h"

namespace {
bool have_file = false;
std::string current_name;
int errors = 0;
}

void fl_push_primary(const char *name)
{
    current_name = name ? name : "<stdin>";
    have_file = true;
}

const char *fl_curname() { return have_file ? current_name.c_str() : nullptr; }

int fl_numerrors() { return errors; }

int fl_dotisource()
{
    std::size_t n = current_name.size();
    return have_file && n >= 2 && current_name.compare(n - 2, 2, ".i") == 0;
}

void fl_fatal_name(int n, const char *name)
{
    int e = errno;
    std::string text = std::string(get_msg(n)) + " " + name + ": " + std::strerror(e) + "\n";
    const char *file = fl_curname();
    std::fflush(stdout);
    error_print2(file, file ? bf_curline() : 0, 0, get_help_tag(n), get_msg(file ? 15 : 16), "%s",
                 text.c_str());
    std::fflush(stderr);
    std::exit(2);
}
