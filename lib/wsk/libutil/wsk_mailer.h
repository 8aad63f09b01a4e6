// Sending mail. The mail program is FORGEBAY_MAILER (forgebay_config.h); the test suite
// replaces it through the environment variable FORGEBAY_TEST_MAILER. It runs with the
// argument vector {mailer, address} and the message (headers first) on standard input, read
// from a private file made with mkstemp and unlinked at once.
#pragma once
#include <string>

#include "wsk_err.h"

// The name pattern of the private file of a message.
const char *wsk_mail_file_template();
// The mail program's path.
const char *wsk_mailer_path();
// True when ADDRESS may be handed to the mailer: an address beginning with "-" would read as
// an option and is refused with warning 2618 naming it; an empty address is skipped.
bool wsk_mail_address_ok(const char *address);
// Runs the mailer for ADDRESS with standard input from FD (read from its start).
Wsk_errp wsk_run_mailer(const char *address, int fd);
// The whole sending of TEXT to ADDRESS: private file, mailer, removal. Errors: 2618 (no
// file, the only one with that code), write errors, the mailer's status.
Wsk_errp wsk_send_mail(const char *address, const std::string &text);
