#include "wsk_mail.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forgebay_config.h"
#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "wsk_notify.h"
#include "wsk_path.h"

namespace {
constexpr const char *mail_template = "/tmp/notify.XXXXXX";

// A private file for one message, already unlinked so that nothing stays in /tmp however
// the program ends; -1 with errno when it cannot be made.
int make_mail_file(std::string &name)
{
    char buf[] = "/tmp/notify.XXXXXX";
    int fd = ::mkostemp(buf, O_CLOEXEC);  // only the mailer's standard input carries it
    if (fd >= 0) {
        name = buf;
        ::unlink(buf);
    }
    return fd;
}

Wsk_errp write_all(int fd, const std::string &text, const std::string &name)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return wsk_make_err(1001, errno, libksm_text(96), name.c_str());
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return nullptr;
}
}

const char *wsk_mailer_path()
{
    const char *test = std::getenv("FORGEBAY_TEST_MAILER");
    return test && *test ? test : FORGEBAY_MAILER;
}

bool wsk_mail_address_ok(const char *address)
{
    if (!address || !*address)
        return false;
    if (address[0] == '-') {
        wsk_issue_warning(2618, 0, libksm_text(601), address);
        return false;
    }
    return true;
}

Wsk_errp wsk_run_mailer(const char *address, int fd)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return wsk_make_err(1001, errno, libksm_text(170), address);
    const char *mailer = wsk_mailer_path();
    char *argv[] = {const_cast<char *>(mailer), const_cast<char *>(address), nullptr};
    Ksm_spawn req{mailer, argv};
    req.stdin_fd = fd;
    pid_t pid;
    if (Wsk_errp e = ksm_spawn(req, &pid))
        return e;
    return ksm_wait(pid, mailer, argv);
}

Wsk_errp wsk_send_mail(const char *address, const std::string &text)
{
    std::string name;
    int fd = make_mail_file(name);
    if (fd < 0)
        return wsk_make_err(2618, errno, libksm_text(170), mail_template);
    Wsk_errp err = write_all(fd, text, name);
    if (!err)
        err = wsk_run_mailer(address, fd);
    ::close(fd);
    return err;
}

std::string wsk_event_mail_text(const char *address, const char *event_text, int padding, const char *login)
{
    std::string text = std::string("To: ") + address + "\nSubject: Keystow notification\nPrecedence: junk\n\n";
    char buf[4096];
    std::snprintf(buf, sizeof buf, libksm_text(171), event_text);
    text += buf;
    text.append(static_cast<std::size_t>(padding > 0 ? padding : 0), ' ');
    text += login;
    text += "\n";
    return text;
}

int wsk_event_mail_padding(const char *label, const char *user_label)
{
    int n = static_cast<int>(std::strlen(label)) - static_cast<int>(std::strlen(user_label)) + 1;
    return n < 0 ? -n : n;
}

void Wsk_workspace::send_event_mail(Wsk_notifylist *list, const char *event_text, int padding)
{
    if (!list || list->empty())
        return;
    char login[WSK_PATH_MAX] = "";
    if (Wsk_errp e = wsk_get_user(login, nullptr))
        login[0] = '\0';
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        const char *address = Wsk_notifylist::item(e)->address();
        if (!wsk_mail_address_ok(address))
            continue;
        std::string name;
        int fd = make_mail_file(name);
        if (fd < 0) {
            wsk_issue_warning(2618, errno, libksm_text(170), mail_template);
            return;
        }
        Wsk_errp err = write_all(fd, wsk_event_mail_text(address, event_text, padding, login), name);
        if (!err)
            err = wsk_run_mailer(address, fd);
        ::close(fd);
        if (err) {
            wsk_issue_warning(2618, 0, "%s", libksm_text(394));
            err->print();
        }
    }
}

Wsk_errp wsk_mail_reparent(Wsk_workspace *ws, Wsk_workspace *new_parent)
{
    auto nz = [](const char *s) { return s ? s : ""; };
    char text[3 * WSK_PATH_MAX + 256];
    Wsk_list_ptr<Wsk_notifylist> subs;
    if (Wsk_errp e = ws->get_notifications("workspace-reparent", subs))
        return e;
    if (new_parent) {
        std::snprintf(text, sizeof text, libksm_text(160), "workspace-reparent", nz(ws->wsname()),
                      nz(new_parent->wsname()));
        ws->send_event_mail(subs.get(), text, wsk_event_mail_padding(libksm_text(158), libksm_text(159)));
        Wsk_list_ptr<Wsk_notifylist> to;
        if (Wsk_errp e = new_parent->get_notifications("workspace-reparent-to", to))
            return e;
        std::snprintf(text, sizeof text, libksm_text(166), "workspace-reparent-to", nz(ws->wsname()),
                      nz(new_parent->wsname()));
        new_parent->send_event_mail(to.get(), text, wsk_event_mail_padding(libksm_text(164), libksm_text(165)));
    } else {
        std::snprintf(text, sizeof text, libksm_text(163), "workspace-reparent", nz(ws->wsname()));
        ws->send_event_mail(subs.get(), text, wsk_event_mail_padding(libksm_text(161), libksm_text(162)));
    }
    return nullptr;
}
