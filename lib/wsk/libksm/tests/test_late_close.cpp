// Descriptors handed on are closed, more of them than may wait at once.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "ksm_fixture.h"
#include "wsk_late_close.h"

TEST(LateClose, EveryDescriptorHandedOnIsClosed)
{
    std::vector<int> readers;
    for (int i = 0; i < 400; ++i) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readers.push_back(ends[0]);
        wsk_close_later(ends[1]);
    }
    wsk_close_later(-1);
    for (int fd : readers) {
        // The write end closed: the read end polls readable and reads end of file.
        pollfd p = {fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
        char c;
        EXPECT_EQ(::read(fd, &c, 1), 0);
        ::close(fd);
    }
}
