// The build GUI's run directory, locale directories, working directory and command name.
// initFindRunDirectory comes first; the getters end the program (status 1) when it has not.
#pragma once

void initFindRunDirectory(const char *argv0);
const char *getRunDirectory();
// "<run dir>/../lib/locale/<message locale>", or ".../C" when that does not exist; cached.
const char *getPrivateLocaleDirectory();
// The same under "<run dir>/../../lib/locale".
const char *getPublicLocaleDirectory();
const char *getCurDirectory();
void setCurDirectory(const char *dir);
const char *getCommandName();
