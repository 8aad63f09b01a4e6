/*
 * Turns the Name field's text into a path and the three counts of a load into one translated line,
 * using plain strings and no widgets.
 */
#include "ks_chooser_rules.h"

#include <libintl.h>

#include "ks_text.h"
#include "wsk_path.h"

namespace {

// ONE for a count of 1, else MANY with the count.
std::string part(int n, const char *one, const char *many) { return n == 1 ? gettext(one) : ks_printf(gettext(many), n); }

}  // namespace

std::string ks_name_field_path(const std::string &text, const std::string &dir)
{
    if (text[0] == '/')
        return text;
    if (text[0] == '~') {
        char out[WSK_PATH_MAX] = "";
        return wsk_fully_qualify(text.c_str(), out);
    }
    // "src" in /home/ws becomes /home/ws/src. An empty text also ends here and gives the directory
    // with a trailing slash.
    return dir + "/" + text;
}

std::string ks_load_report(int loaded, int already, int not_loaded)
{
    // Counts of 2, 1 and 3 give "2 workspaces loaded, 1 was already loaded, 3 not found". The
    // first part present uses the full wording, later ones the short form with a comma, and three
    // zeros give an empty line.
    std::string report;
    if (loaded > 0)
        report = part(loaded, "1 workspace loaded", "%d workspaces loaded");
    if (already > 0)
        report += report.empty() ? part(already, "1 workspace was already loaded", "%d workspaces were already loaded")
                                 : part(already, ", 1 was already loaded", ", %d were already loaded");
    if (not_loaded > 0)
        report += report.empty() ? part(not_loaded, "1 workspace not loaded", "%d workspaces not loaded")
                                 : part(not_loaded, ", 1 not found", ", %d not found");
    return report;
}
