/*
 * Sends one message through an external mail program. wsk_send_mail puts the text in an unlinked
 * temporary file, and wsk_run_mailer rewinds that file and gives it to the program as standard
 * input. wsk_send_mail owns the descriptor until its close, whereas wsk_run_mailer leaves the one
 * it is given open. The address test is a separate call, to be made before sending.
 */
#include "wsk_mailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "forgebay_config.h"
#include "libutil_cat.h"
#include "wsk_exec.h"

namespace {
constexpr const char *mail_template = "/tmp/notify.XXXXXX";

// A private file for one message, already unlinked so that nothing stays in /tmp however
// the program ends; -1 with errno when it cannot be made.
int make_mail_file(std::string &name)
{
    // mkostemp writes the chosen name over the X's, so it needs a writable copy.
    std::string buf = mail_template;
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);  // only the mailer's standard input carries it
    if (fd >= 0) {
        name = buf;
        ::unlink(buf.c_str());
    }
    return fd;
}

Wsk_errp write_all(int fd, const std::string &text, const std::string &name)
{
    const char *p = text.data();
    std::size_t left = text.size();
    // A write may take fewer bytes than asked: of 10000 with 4096 taken, 5904 remain.
    while (left) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_MAIL_OPEN_WRITE_FAILED), name.c_str());
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return nullptr;
}
}

const char *wsk_mail_file_template() { return mail_template; }

const char *wsk_mailer_path()
{
    // A variable set to nothing counts as unset.
    const char *test = std::getenv("FORGEBAY_TEST_MAILER");
    return test && *test ? test : FORGEBAY_MAILER;
}

bool wsk_mail_address_ok(const char *address)
{
    if (!address || !*address)
        return false;
    if (address[0] == '-') {
        wsk_issue_warning(WSK_E_NOTIFY_FAILED, 0, libutil_text(UTIL_MAIL_ADDRESS_DASH), address);
        return false;
    }
    return true;
}

Wsk_errp wsk_run_mailer(const char *address, int fd)
{
    // Writing left the shared offset at the end of the file; without this the mailer would read an
    // empty message.
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_MAIL_CANNOT_OPEN), address);
    const char *mailer = wsk_mailer_path();
    char *argv[] = {const_cast<char *>(mailer), const_cast<char *>(address), nullptr};
    return wsk_execute_cmd_with_input(mailer, argv, fd, nullptr);
}

Wsk_errp wsk_send_mail(const char *address, const std::string &text)
{
    std::string name;
    int fd = make_mail_file(name);
    if (fd < 0)
        return wsk_make_err(WSK_E_NOTIFY_FAILED, errno, libutil_text(UTIL_MAIL_CANNOT_OPEN), mail_template);
    Wsk_errp err = write_all(fd, text, name);
    // A message that could not be written whole is not sent.
    if (!err)
        err = wsk_run_mailer(address, fd);
    ::close(fd);
    return err;
}
