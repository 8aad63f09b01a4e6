// The start of a subcommand program (keystow, workspace): the -V check, the user's saved umask,
// the library start-up, the run directory, the message domain and the workspace catalogue.
#pragma once

// Returns the exit status when the program must stop at once (0 after printing its version,
// 255 when its run directory cannot be found), else -1. DOMAIN is bound to the run
// directory's ../lib/locale.
int wsk_program_start(int argc, char **argv, const char *version, const char *domain);
