// Points TMPDIR at a directory of the test (made here) for the object's life, then puts back
// what was there.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

class Tmpdir_scope {
public:
    explicit Tmpdir_scope(std::string dir) : dir_(std::move(dir))
    {
        if (const char *old = std::getenv("TMPDIR"))
            old_ = old;
        ::mkdir(dir_.c_str(), 0700);
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    ~Tmpdir_scope()
    {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    Tmpdir_scope(const Tmpdir_scope &) = delete;
    Tmpdir_scope &operator=(const Tmpdir_scope &) = delete;

    const std::string &str() const { return dir_; }

private:
    std::string dir_;
    std::optional<std::string> old_;
};
