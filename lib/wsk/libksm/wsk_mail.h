// Notification mail of workspace events, sent through wsk_send_mail (wsk_mailer.h).
#pragma once
#include <string>

#include "wsk_err.h"
#include "wsk_mailer.h"

// "To: <address>\nSubject: Keystow notification\nPrecedence: junk\n\n<event text>\nUser:"
// then PADDING blanks and "<login>\n".
std::string wsk_event_mail_text(const char *address, const char *event_text, int padding, const char *login);
// The padding that lines the user's name up under the value of LABEL.
int wsk_event_mail_padding(const char *label, const char *user_label);

class Wsk_workspace;
// The mail of a re-parenting: WS's "workspace-reparent" subscribers and, with a new parent,
// NEW_PARENT's "workspace-reparent-to" subscribers. Errors reading either list.
Wsk_errp wsk_mail_reparent(Wsk_workspace *ws, Wsk_workspace *new_parent);
