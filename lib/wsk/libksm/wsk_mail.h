// Notification mail. The mail program is FORGEBAY_MAILER (forgebay_config.h); the test
// suite replaces it through the environment variable FORGEBAY_TEST_MAILER. It runs with
// the argument vector {mailer, address} and the message (headers first) on standard input,
// read from a private file made with mkstemp.
#pragma once
#include <string>

#include "wsk_err.h"

// The mail program's path.
const char *wsk_mailer_path();
// True when ADDRESS may be handed to the mailer: an address beginning with "-" would read as
// an option and is refused with warning 2618 naming it; an empty address is skipped.
bool wsk_mail_address_ok(const char *address);
// Runs the mailer for ADDRESS with standard input from FD (read from its start).
Wsk_errp wsk_run_mailer(const char *address, int fd);
// The whole sending of TEXT to ADDRESS: private file, mailer, removal. Errors: 2618 (no
// file), write errors, the mailer's status.
Wsk_errp wsk_send_mail(const char *address, const std::string &text);

// "To: <address>\nSubject: Keystow notification\nPrecedence: junk\n\n<event text>\nUser:"
// then PADDING blanks and "<login>\n".
std::string wsk_event_mail_text(const char *address, const char *event_text, int padding, const char *login);
// The padding that lines the user's name up under the value of LABEL.
int wsk_event_mail_padding(const char *label, const char *user_label);

class Wsk_workspace;
// The mail of a re-parenting: WS's "workspace-reparent" subscribers and, with a new parent,
// NEW_PARENT's "workspace-reparent-to" subscribers. Errors reading either list.
Wsk_errp wsk_mail_reparent(Wsk_workspace *ws, Wsk_workspace *new_parent);
