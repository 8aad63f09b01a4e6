// Shared fixture of the workspace tests: a temporary directory (physical path), workspaces
// made in it, file helpers, and the programs' mask set-up (user mask 022 saved, process
// mask 0).
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cmdname.h"
#include "ksm_services.h"
#include "wsk_err.h"
#include "wsk_workspace.h"

// Gives each test a fresh directory and a known mask, and puts the working directory and mask back
// afterwards. A derived fixture that overrides SetUp or TearDown must call these versions too.
class KsmTest : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/wsk_ksm.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        char real[PATH_MAX];
        // With symbolic links resolved, paths built from dir_ equal physical paths even where /tmp
        // is a link.
        ASSERT_NE(realpath(tmpl, real), nullptr);
        dir_ = real;
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        wsk_set_full_cmdname(nullptr);
        // The order matters: umask_save must see 022, and only then does the process mask drop to
        // 0, so that files get exactly the modes asked for.
        old_mask_ = umask(022);
        umask_save();
        umask(0);
    }
    void TearDown() override
    {
        umask(old_mask_);
        // Leaves the temporary directory before it is removed, in case the test changed into it.
        ASSERT_EQ(chdir(old_cwd_), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string p(const std::string &rel) const { return dir_ + "/" + rel; }
    void mkdirs(const std::string &rel) const
    {
        std::error_code ec;
        std::filesystem::create_directories(p(rel), ec);
        ASSERT_FALSE(ec) << rel;
    }
    void remove_all(const std::string &rel) const
    {
        std::error_code ec;
        std::filesystem::remove_all(p(rel), ec);
    }
    // A workspace root REL with its metadata directory.
    std::string make_ws(const std::string &rel) const
    {
        std::error_code ec;
        std::filesystem::create_directories(p(rel) + "/" WSK_METADATA_DIR, ec);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_FALSE(ec) << rel;
        return p(rel);
    }
    std::string md(const std::string &ws_rel, const std::string &file) const
    {
        return p(ws_rel) + "/" WSK_METADATA_DIR "/" + file;
    }
    // The mode given to open counts only for a new file, so the chmod gives it to an existing one
    // as well.
    static void write_file(const std::string &path, const std::string &text, mode_t mode = 0644)
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        ::chmod(path.c_str(), mode);
    }
    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // The marker tells a file that cannot be opened from an empty one.
        if (!in)
            return "<missing>";
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const std::string &path)
    {
        struct stat st;
        // lstat does not follow links, so a dangling symbolic link counts as existing.
        return ::lstat(path.c_str(), &st) == 0;
    }
    static int mode_of(const std::string &path)
    {
        struct stat st;
        // Follows links, and keeps the set-id and sticky bits; -1 cannot be mistaken for a mode.
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    // The error's text without the trailing code line, or "" for success.
    static std::string text_of(const Wsk_errp &e)
    {
        if (!e)
            return "";
        std::string m = e->message();
        // The two spaces belong to the marker, so "Text  (Warning 2065)" gives "Text" with no
        // trailing blanks.
        std::size_t codes = m.find("  (Error ");
        if (codes == std::string::npos)
            codes = m.find("  (Warning ");
        return codes == std::string::npos ? m : m.substr(0, codes);
    }
    static int code_of(const Wsk_errp &e) { return e ? e->code() : 0; }

    std::unique_ptr<Wsk_workspace> ws(const std::string &rel) const
    {
        Wsk_errp err;
        auto w = std::make_unique<Wsk_workspace>(p(rel).c_str(), &err);
        // A failed opening is reported here, but the object is still returned and the test goes
        // on.
        EXPECT_EQ(text_of(err), "") << rel;
        return w;
    }

    std::string dir_;
    char old_cwd_[PATH_MAX];
    mode_t old_mask_ = 022;
};
