/*
 * Turns paths, SCCS dates and temporary-file requests into the forms its callers need; the
 * functions share no state, but set_cwd changes the directory of the whole process.
 */
#include "rlUtil.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "sfile.h"
#include "wsk_path.h"

int set_cwd(const std::string &path) { return path.empty() ? 0 : ::chdir(path.c_str()); }

std::string rl_get_filename(const std::string &path)
{
    char full[1024] = "", lexical[1024] = "", mounted[1024] = "";
    if (!wsk_fully_qualify(path.c_str(), full) || !*full)
        return "";
    if (!wsk_labspath(full, lexical, sizeof lexical))
        return "";
    // The automounter form is derived from the lexical path, so this step comes last; when there
    // is none, the lexical path stands.
    if (wsk_path_thru_automounter(lexical, mounted) && *mounted)
        return mounted;
    return lexical;
}

std::tm sccs_date_tm(const std::string &date, const std::string &time)
{
    std::tm tm{};
    // Offsets are fixed: "94/03/07" yields 94, 3 and 7 at 0, 3 and 6, and a field past the end
    // reads as 0.
    auto field = [](const std::string &s, std::size_t at) {
        return at < s.size() ? std::atoi(s.c_str() + at) : 0;
    };
    tm.tm_year = sccs_tm_year(field(date, 0));
    tm.tm_mon = field(date, 3) - 1;
    tm.tm_mday = field(date, 6);
    tm.tm_hour = field(time, 0);
    tm.tm_min = field(time, 3);
    tm.tm_sec = field(time, 6);
    return tm;
}

void format_date_time_p(const std::string &date, const std::string &time, std::string &date_out,
                        std::string &time_out)
{
    const std::tm tm = sccs_date_tm(date, time);
    char d[21], t[21];
    std::strftime(d, sizeof d, "%x", &tm);
    std::strftime(t, sizeof t, "%X", &tm);
    date_out = d;
    time_out = t;
}

int rl_make_temp(std::string &name)
{
    const char *dir = std::getenv("TMPDIR");
    name = std::string(dir && *dir ? dir : "/tmp") + "/rvlnsXXXXXX";
    return ::mkstemp(name.data());
}
