/*
 * Builds the mail for workspace events and sends it to subscribers. wsk_mail_reparent formats the
 * event text from catalog templates, reads the subscriber lists and calls send_event_mail for each
 * list it has. That method composes one message per usable address with wsk_event_mail_text and
 * passes it to wsk_send_mail. A mail that fails becomes a warning, while a list that cannot be
 * read is returned as an error.
 */
#include "wsk_mail.h"

#include <cstdio>
#include <cstring>

#include "libksm_cat.h"
#include "wsk_notify.h"
#include "wsk_path.h"

std::string wsk_event_mail_text(const char *address, const char *event_text, int padding, const char *login)
{
    std::string text = std::string("To: ") + address + "\nSubject: Keystow notification\nPrecedence: junk\n\n";
    char buf[4096];
    std::snprintf(buf, sizeof buf, libksm_text(KSM_EVENT_MAIL_USER), event_text);
    text += buf;
    // A negative padding would turn into a huge size_t, so it counts as none.
    text.append(static_cast<std::size_t>(padding > 0 ? padding : 0), ' ');
    text += login;
    text += "\n";
    return text;
}

int wsk_event_mail_padding(const char *label, const char *user_label)
{
    // A label of 7 characters over a user label of 5 gives 7 - 5 + 1 = 3 blanks.
    int n = static_cast<int>(std::strlen(label)) - static_cast<int>(std::strlen(user_label)) + 1;
    return n < 0 ? -n : n;
}

void Wsk_workspace::send_event_mail(Wsk_notifylist *list, const char *event_text, int padding)
{
    if (!list || list->empty())
        return;
    char login[WSK_PATH_MAX] = "";
    // The mail still goes out when the login is unknown; its user line then stays empty.
    if (Wsk_errp e = wsk_get_user(login, nullptr))
        login[0] = '\0';
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        const char *address = Wsk_notifylist::item(e)->address();
        if (!wsk_mail_address_ok(address))
            continue;
        Wsk_errp err = wsk_send_mail(address, wsk_event_mail_text(address, event_text, padding, login));
        // One failed address does not stop the loop, so later subscribers still get their mail.
        if (err) {
            wsk_issue_warning(WSK_E_NOTIFY_FAILED, 0, "%s", libksm_text(KSM_EVENT_MAIL_FAILED));
            err->print();
        }
    }
}

Wsk_errp wsk_mail_reparent(Wsk_workspace *ws, Wsk_workspace *new_parent)
{
    // The names may be null, and null for a %s is undefined behaviour.
    auto nz = [](const char *s) { return s ? s : ""; };
    char text[3 * WSK_PATH_MAX + 256];
    Wsk_list_ptr<Wsk_notifylist> subs;
    if (Wsk_errp e = ws->get_notifications("workspace-reparent", subs))
        return e;
    if (new_parent) {
        std::snprintf(text, sizeof text, libksm_text(KSM_REPARENT_MAIL_HEADER), "workspace-reparent", nz(ws->wsname()),
                      nz(new_parent->wsname()));
        ws->send_event_mail(
            subs.get(), text,
            wsk_event_mail_padding(libksm_text(KSM_REPARENT_MAIL_PARENT), libksm_text(KSM_REPARENT_MAIL_USER)));
        Wsk_list_ptr<Wsk_notifylist> to;
        // An error here comes after the mail to the workspace's own subscribers has gone out.
        if (Wsk_errp e = new_parent->get_notifications("workspace-reparent-to", to))
            return e;
        std::snprintf(text, sizeof text, libksm_text(KSM_REPARENT_MAIL_CHILD_HEADER), "workspace-reparent-to",
                      nz(ws->wsname()), nz(new_parent->wsname()));
        new_parent->send_event_mail(
            to.get(), text,
            wsk_event_mail_padding(libksm_text(KSM_REPARENT_MAIL_CHILD), libksm_text(KSM_REPARENT_MAIL_CHILD_USER)));
    } else {
        std::snprintf(text, sizeof text, libksm_text(KSM_REPARENT_MAIL_WS_HEADER), "workspace-reparent",
                      nz(ws->wsname()));
        ws->send_event_mail(
            subs.get(), text,
            wsk_event_mail_padding(libksm_text(KSM_REPARENT_MAIL_WORKSPACE), libksm_text(KSM_REPARENT_MAIL_WS_USER)));
    }
    return nullptr;
}
