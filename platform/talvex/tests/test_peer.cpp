// The identity checks of both ends of the session socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tv_peer.h"

TEST(Peer, OnlyTheOwnUserPasses)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Both ends of the pair belong to this process, so the peer's user is our own and the next id
    // up must be refused.
    EXPECT_TRUE(tv_peer_is_user(fds[0], geteuid()));
    EXPECT_FALSE(tv_peer_is_user(fds[0], geteuid() + 1));
    close(fds[0]);
    close(fds[1]);
    // No peer to ask about.
    int plain = socket(AF_UNIX, SOCK_STREAM, 0);
    uid_t uid;
    pid_t pid;
    // An unconnected socket may fail the query or report some id; uid is read only after a
    // successful call.
    EXPECT_TRUE(!tv_peer_cred(plain, &uid, &pid) || uid != geteuid() + 1);
    close(plain);
}

TEST(Peer, PrivateDirectory)
{
    char templ[] = "/tmp/tvpeer.XXXXXX";
    // mkdtemp creates the directory with mode 0700 and writes the final name into templ, which
    // must therefore be a writable array.
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string dir = templ;
    EXPECT_EQ(tv_private_dir_problem(dir, geteuid()), "");
    // Asking on behalf of a different user id stands in for foreign ownership, without changing
    // the owner.
    EXPECT_EQ(tv_private_dir_problem(dir, geteuid() + 1), dir + " belongs to another user");
    chmod(dir.c_str(), 0750);
    EXPECT_EQ(tv_private_dir_problem(dir, geteuid()), dir + " is open to others (its mode must be 0700)");
    rmdir(dir.c_str());
}
