/*
 * Checks verdicts from host-and-user tables, the credential carried in a message, and the refusal
 * of requests whose credential does not suit the receiver. Table tests write small files through
 * TableFile and ask for a verdict by uid or by user name. Wire tests fill a MsgSnd, copy it into a
 * MsgRcv and decode it after prepare and one skipped integer. The last test needs two processes:
 * run_pair forks a child that sends one request, and the child's exit code brings the result back.
 */
#include "auth.h"
#include "bindle_pair.h"
#include "bindle_test_util.h"
#include "msg.h"

#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>

namespace {

std::string own_user() { return getpwuid(getuid())->pw_name; }

// A table file of the given lines, read by absolute path.
struct TableFile {
    std::string path = bindle_test_base() + "/rhosts." + std::to_string(counter++);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // a table reads it.
    explicit TableFile(const std::string &text) { std::ofstream(path) << text; }
    ~TableFile() { std::remove(path.c_str()); }
    static inline int counter = 0;
};

struct HostCase {
    std::string table;
    const char *host;
    bool own_uid_passes;
    bool other_uid_passes;
};

TEST(RHosts, HostAndUserLines)
{
    // A host alone admits just the running uid, while the user word + admits both. A deny entry
    // wins in either order: the own user is refused whether "trusted -user" stands after or before
    // the admitting line.
    const std::vector<HostCase> cases = {
        {"trusted\n", "trusted", true, false},
        {"trusted\n", "elsewhere", false, false},
        {"+ +\n", "elsewhere", true, true},
        {"+ +\n-trusted\n", "trusted", false, false},
        {"trusted +\n-trusted\n", "trusted", false, false},
        {"+@group\n", "+@group", false, false},
        {"trusted -@group\n", "trusted", false, false},
        {"  \n\ttrusted\t+\n", "trusted", true, true},
        {"trusted\ntrusted -" + own_user() + "\n", "trusted", false, false},
        {"trusted -" + own_user() + "\ntrusted " + own_user() + "\n", "trusted", false, false},
        {"trusted # a comment is only a user word\n", "trusted", false, false},
    };
    // Must differ from the running uid, or both verdicts would be about the same user: root takes
    // 1, everyone else 0.
    uid_t other = getuid() == 0 ? 1 : 0;
    for (const HostCase &c : cases) {
        TableFile file(c.table);
        RHosts table(file.path.c_str());
        ASSERT_TRUE(table.ready()) << c.table;
        EXPECT_EQ(table.validate(c.host, getuid()), c.own_uid_passes) << c.table << c.host;
        EXPECT_EQ(table.validate(c.host, other), c.other_uid_passes) << c.table << c.host;
    }
}

TEST(RHosts, UnknownUserNeverPasses)
{
    TableFile file("trusted no_such_user_here\n+ no_such_user_here\n");
    RHosts table(file.path.c_str());
    EXPECT_FALSE(table.validate("trusted", "no_such_user_here"));
    EXPECT_FALSE(table.validate("elsewhere", "no_such_user_here"));
    EXPECT_FALSE(table.validate("trusted", static_cast<uid_t>(60001)));
    // The temporary TableFile lives to the end of the full expression, so its file still exists
    // while RHosts is built and asked.
    EXPECT_TRUE(RHosts(TableFile("trusted " + own_user() + "\n").path.c_str()).ready());
}

TEST(RHosts, MissingFileIsNotReady)
{
    RHosts table((bindle_test_base() + "/no-such-table").c_str());
    EXPECT_FALSE(table.ready());
    EXPECT_FALSE(table.validate("localhost", getuid()));
}

TEST(AuthSys, TextFormAndWire)
{
    std::string host40(40, 'h');
    AuthSys whole(host40.c_str(), 1234);
    EXPECT_EQ(whole.hostname(), host40);
    EXPECT_EQ(std::string(whole.cred_str()), host40 + ", 1234");
    std::string host100(100, 'x');
    AuthSys cut(host100.c_str(), 1234);
    // The text form stops at 63 characters: 40 + 6 for ", 1234" fits, while a 100-character host
    // loses its tail and the number too.
    EXPECT_EQ(std::string(cut.cred_str()), std::string(63, 'x'));

    MsgSnd out("T");
    whole.encode(out);
    MsgRcv in;
    in.copy(out);
    in.prepare();
    in.skip_int(); // no credential of the message itself
    auto back = Auth::make_from_msg(in);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->style(), Auth_SYS);
    EXPECT_EQ(std::string(back->cred_str()), host40 + ", 1234");
    // Nothing left over means decoding took exactly what encode wrote.
    EXPECT_FALSE(in.more());
}

TEST(Auth, UnknownStyleMakesTheMessageErroneous)
{
    MsgSnd out("T");
    out.p_int(7);
    MsgRcv in;
    in.copy(out);
    in.prepare();
    in.skip_int();
    EXPECT_EQ(Auth::make_from_msg(in), nullptr);
    EXPECT_TRUE(in.erroneous());
}

// A sender whose messages carry the given credential.
class Sender : public MsgSource {
public:
    explicit Sender(std::unique_ptr<Auth> credential) : credential_(std::move(credential)) {}
    uint16_t minor_version() const override { return 0; }
    Auth *credential() override { return credential_.get(); }

private:
    std::unique_ptr<Auth> credential_;
};

struct CredentialCase {
    AuthStyle receiver;
    AuthStyle sender;
    bool accepted;
};

TEST(Messenger, ChecksTheCredentialOfEachRequest)
{
    const std::vector<CredentialCase> cases = {
        {Auth_NONE, Auth_NONE, true},
        {Auth_NONE, Auth_NULL, true},
        {Auth_SYS, Auth_NULL, false},
        {Auth_SYS, Auth_NONE, false},
    };
    for (const CredentialCase &c : cases) {
        // Records in the test's own process, where the receiver runs; warnings raised in the
        // forked child do not reach it.
        WarningRecorder recorder;
        int verdict = run_pair(
            [&](Port *port) {
                PortMessenger m(port, c.receiver);
                m.handle_next();
            },
            [&](Port *port) {
                PortMessenger m(port, Auth_NONE);
                Sender sender(Auth::make_from_style(c.sender));
                MsgSnd request(&sender, "RAW_SYNC");
                request.p_zstr("let me in");
                MsgRcv reply;
                bool ok = m.send_receive(request, reply);
                if (c.accepted)
                    return ok && reply.is("RAW_SYNC") ? 0 : 1;
                // Exit code 2 marks a refusal that was missing or had another text, 1 above an
                // expected acceptance that failed.
                return !ok && error_text(reply) == "no authorisation" ? 0 : 2;
            });
        EXPECT_EQ(verdict, 0) << c.receiver << " " << c.sender;
        EXPECT_EQ(recorder.warnings().empty(), c.accepted) << c.receiver << " " << c.sender;
    }
}

} // namespace
