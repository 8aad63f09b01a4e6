/*
 * Answers questions about where the program runs from, on top of the directory functions of
 * ut_support.h. initFindRunDirectory() finds the executable's directory, records the command name
 * and empties both locale caches. The getters pass through check() first, and the two locale
 * getters fill their cache on first use through locale_dir().
 */
#include "rundir.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ut_support.h"

namespace {

bool initialised = false;
std::optional<std::string> commandName;  // none without an argv[0]
std::string privateLocaleDir, publicLocaleDir;

// TEXT names the function called too early.
void check(const char *text)
{
    if (initialised)
        return;
    // The message itself serves as the gettext key, so the text given by a getter must match the
    // catalogue entry exactly.
    std::fputs(gettext(text), stderr);
    std::exit(1);
}

const std::string &locale_dir(std::string &cache, const char *up)
{
    // Empty means not looked up yet. A later change of locale shows only after
    // initFindRunDirectory() has cleared the cache, which also ends the life of pointers returned
    // earlier.
    if (cache.empty()) {
        // A null second argument asks for the current locale without changing it.
        const char *locale = std::setlocale(LC_MESSAGES, nullptr);
        std::string base = std::string(fyuGetExecDir()) + up + "/lib/locale/";
        // With run directory /opt/ide/bin, up "/.." and locale de this gives
        // /opt/ide/bin/../lib/locale/de. The fallback to C is not itself tested for existence.
        cache = base + (locale ? locale : "C");
        if (::access(cache.c_str(), F_OK) != 0)
            cache = base + "C";
    }
    return cache;
}

}  // namespace

void initFindRunDirectory(const char *argv0)
{
    if (!fyuFindExecDir(argv0, nullptr)) {
        std::fputs(gettext("internal error: initFindRunDirectory() failed\n"), stderr);
        std::exit(1);
    }
    initialised = true;
    commandName.reset();
    if (argv0) {
        char canonical[1024];
        // commandName holds its own string, so nothing refers to the local buffer after this
        // block.
        commandName = getBasename(canonicalizePath(argv0, canonical));
    }
    privateLocaleDir.clear();
    publicLocaleDir.clear();
}

const char *getRunDirectory()
{
    check("internal error: getRunDirectory() called without initFindRunDirectory() being called first\n");
    return fyuGetExecDir();
}

const char *getPrivateLocaleDirectory()
{
    check("internal error: getPrivateLocaleDirectory() called without initFindRunDirectory() being called first\n");
    return locale_dir(privateLocaleDir, "/..").c_str();
}

const char *getPublicLocaleDirectory()
{
    check("internal error: getPublicLocaleDirectory() called without initFindRunDirectory() being called first\n");
    return locale_dir(publicLocaleDir, "/../..").c_str();
}

const char *getCurDirectory()
{
    check("internal error: getCurDirectory() called without initFindRunDirectory() being called first\n");
    return fyuGetWorkingDir();
}

// Unlike the getters, this does not test that initFindRunDirectory() has run.
void setCurDirectory(const char *dir) { fyuSaveWorkingDir(dir); }

const char *getCommandName()
{
    check("internal error: getCommandName() called without initFindRunDirectory() being called first\n");
    return commandName ? commandName->c_str() : nullptr;
}
