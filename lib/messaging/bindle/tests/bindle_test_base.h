// A private socket directory for the tests of one binary (in TMPDIR), set as TLBINDLE_BASE
// before the library first asks for it and removed at exit.
#ifndef BINDLE_TEST_BASE_H
#define BINDLE_TEST_BASE_H

#include "bindle.h"

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string &bindle_test_base()
{
    struct Base {
        std::string dir;
        Base()
        {
            const char *tmp = std::getenv("TMPDIR");
            std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/bindle_test_XXXXXX";
            dir = mkdtemp(tmpl.data());
            setenv("TLBINDLE_BASE", dir.c_str(), 1);
            Bindle::bindle.base();
        }
        ~Base() { std::filesystem::remove_all(dir); }
    };
    static Base base;
    return base.dir;
}

#endif
