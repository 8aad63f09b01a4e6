// A test's scratch directory: made fresh (mkdtemp) under a parent, /tmp by default, and
// removed with everything in it when the object goes, read-only fixtures included.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class Wsk_test_dir {
public:
    explicit Wsk_test_dir(const std::string &prefix = "wsk_test", const std::string &parent = "/tmp")
    {
        std::string tmpl = parent;
        if (tmpl.empty() || tmpl.back() != '/')
            tmpl += '/';
        tmpl += prefix + ".XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
        char real[PATH_MAX];
        dir_ = ::realpath(buf.data(), real) ? real : buf.data();
    }
    ~Wsk_test_dir()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        writable(dir_);
        for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                writable(it->path());  // before the iterator enters it; files go with their directory
        }
        ec.clear();
        fs::remove_all(dir_, ec);
        if (ec)
            ADD_FAILURE() << "could not remove " << dir_ << ": " << ec.message();
    }
    Wsk_test_dir(const Wsk_test_dir &) = delete;
    Wsk_test_dir &operator=(const Wsk_test_dir &) = delete;

    // The physical path of the directory.
    const std::string &str() const { return dir_; }
    const char *c_str() const { return dir_.c_str(); }
    // REL below the directory.
    std::string path(const std::string &rel) const { return dir_ + "/" + rel; }

private:
    static void writable(const std::filesystem::path &dir)
    {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    }

    std::string dir_;
};
