// Reading and writing ~/.keystow_resrc.
#include "wsk_resolve_rc.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libksm_cat.h"
#include "wsk_resolve.h"

namespace {
const char rc_name[] = ".keystow_resrc";

// In HOME when it is set, else in the real user's home from the password entry.
bool rc_path(std::string &out)
{
    // An empty HOME counts as unset, so both cases fall through to the password entry.
    const char *home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd *pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home)
        return false;
    // getpwuid may hand out static storage that a later call overwrites, so the directory is
    // copied into OUT at once.
    out = std::string(home) + "/" + rc_name;
    return true;
}
}

bool Wsk_resolve_rc::parse_line(const char *line)
{
    // Looks at the first character only, so a "#" further along a line does not start a comment.
    if (line[0] == '#' || line[0] == '\0')
        return true;
    if (std::strncmp(line, "set", 3) != 0)
        return false;
    const char *p = line + 3;
    // Blanks after "set" are optional: "setautosave" and "set autosave" act alike.
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string word;
    // Stops at the first character that is not a letter, the underscore included: "set
    // noreuse_weavediff" yields the word "noreuse".
    while (std::isalpha(static_cast<unsigned char>(*p)))
        word += *p++;
    int value = 1;
    // No option name begins with "no", so the prefix cannot be mistaken for part of one.
    if (word.compare(0, 2, "no") == 0) {
        value = 0;
        word.erase(0, 2);
    }
    struct Option {
        const char *name;
        int *flag;
        bool inverse;
    };
    const Option options[] = {
        {"autoadvance", &autoadvance, false},     {"checkin_comments", &checkin_comments, false},
        {"skipcomments", &checkin_comments, true}, {"reuse_weavediff", &reuse_weavediff, false},
        {"start_weavediff", &start_weavediff, false}, {"autosave", &autosave, false},
    };
    // Matches by prefix, and the first entry in table order wins: "reuse" finds reuse_weavediff,
    // while "auto" sets autoadvance and not autosave. A word that matches nothing is ignored and
    // the line still counts as good.
    for (const Option &o : options)
        if (std::strncmp(o.name, word.c_str(), word.size()) == 0) {
            *o.flag = o.inverse ? !value : value;
            break;
        }
    return true;
}

Wsk_errp Wsk_resolve_rc::read()
{
    std::string path;
    if (!rc_path(path))
        return nullptr;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return nullptr;
    char line[200];
    while (std::fgets(line, sizeof line, f)) {
        // Without a newline strcspn gives the index of the terminator, so a last line lacking one
        // is kept whole.
        line[std::strcspn(line, "\n")] = '\0';
        if (!parse_line(line)) {
            // Flags set by the lines before the bad one keep their new values.
            std::fclose(f);
            return wsk_make_err(WSK_E_BAD_RC_LINE, 0, libksm_text(KSM_RESOLVE_RC_PARSE), path.c_str(), line);
        }
    }
    return fclose_N_check(f, path.c_str());
}

Wsk_errp Wsk_resolve_rc::write() const
{
    std::string path;
    if (!rc_path(path))
        return wsk_make_err(WSK_E_NO_HOME, 0, libksm_text(KSM_RESOLVE_RC_NO_HOME), rc_name);
    // Empties the present file first, so its comments and unknown words are not kept.
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return wsk_make_err(WSK_E_NO_HOME, errno, libksm_text(KSM_RESOLVE_RC_UNWRITABLE), rc_name);
    struct Line {
        const char *word;
        int flag;
    };
    const Line lines[] = {{"start_weavediff", start_weavediff}, {"autoadvance", autoadvance},
                          {"checkin_comments", checkin_comments}, {"reuse_weavediff", reuse_weavediff},
                          {"autosave", autosave}};
    for (const Line &l : lines)
        if (Wsk_errp e = fprintf_N_check(f, path.c_str(), "set %s%s\n", l.flag ? "" : "no", l.word)) {
            std::fclose(f);
            return e;
        }
    return fclose_N_check(f, path.c_str());
}
