// Sending mail through the mailer: addresses that read as options, the mailer's argument
// vector and input, and a mailer that fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "wsk_mailer.h"
#include "wsk_test_dir.h"

namespace {
std::string read_file(const std::string &path)
{
    // If the mailer never wrote the file, the stream stays closed and the result is an empty
    // string, so the caller's comparison fails instead of throwing.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MailerTest : public testing::Test {
protected:
    void use_mailer(const std::string &body)
    {
        mailer = dir.path("mailer");
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before it is made executable and run.
        std::ofstream(mailer) << "#!/bin/sh\n" << body;
        ::chmod(mailer.c_str(), 0755);
        ::setenv("FORGEBAY_TEST_MAILER", mailer.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("FORGEBAY_TEST_MAILER"); }

    Wsk_test_dir dir;
    std::string mailer;
};
}

TEST(MailAddress, AddressesThatReadAsOptionsAreRefused)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wsk_mail_address_ok("-oQ/tmp"));
    EXPECT_FALSE(wsk_mail_address_ok(""));
    EXPECT_FALSE(wsk_mail_address_ok(nullptr));
    EXPECT_TRUE(wsk_mail_address_ok("a-b@x"));
    // The two captures are joined, so the check holds whichever stream carries the message.
    std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"-oQ/tmp\""), std::string::npos);
    EXPECT_NE(said.find("2618"), std::string::npos);
}

TEST_F(MailerTest, TheMailerGetsTheAddressAndTheMessage)
{
    // The script writes its argument count before its first argument, so "1:team@test" shows that
    // the address came as the single argument. Both files land beside the script, which is the
    // test directory.
    use_mailer("echo \"$#:$1\" > \"$(dirname \"$0\")/args\"; cat > \"$(dirname \"$0\")/input\"\n");
    EXPECT_STREQ(wsk_mailer_path(), mailer.c_str());
    Wsk_errp err = wsk_send_mail("team@test", "To: team@test\n\nbody\n");
    EXPECT_FALSE(err) << err->message();
    EXPECT_EQ(read_file(dir.path("args")), "1:team@test\n");
    EXPECT_EQ(read_file(dir.path("input")), "To: team@test\n\nbody\n");
}

TEST_F(MailerTest, AMailerThatFailsIsAnError)
{
    use_mailer("exit 1\n");
    Wsk_errp err = wsk_send_mail("team@test", "text");
    // This has to stop the test, since the next line dereferences err.
    ASSERT_TRUE(err);
    EXPECT_NE(std::string(err->message()).find("exited with status 1"), std::string::npos);
}
