/*
 * Turns the settings of a help menu into help requests, working on plain strings and numbers
 * without touching a widget. Word tables map resource words to dialog and help type values. Menu
 * entries go straight to an action, while the onItems text is first parsed into a list whose items
 * are later made into requests one at a time. Both paths share the dialog sizing and end in a
 * DwHelpMenuRequest, which owns the strings that its HelpSvcRequest points into.
 */
#include "HelpMenuModel.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "DwCat.h"
#include "DwPath.h"

namespace {
struct Word {
    const char *names[4];
    unsigned char value;
};

const Word dialog_types[] = {
    {{"BROWSER_HELP", "browser_help", "BH", "bh"}, DW_DIALOG_BROWSER},
    {{"QUICK_HELP", "quick_help", "QH", "qh"}, DW_DIALOG_QUICK},
    {{"QUICK_SMALL_HELP", "quick_small_help", "QS", "qs"}, DW_DIALOG_SMALL},
    {{"QUICK_MEDIUM_HELP", "quick_medium_help", "QM", "qm"}, DW_DIALOG_MEDIUM},
    {{"QUICK_LARGE_HELP", "quick_large_help", "QL", "ql"}, DW_DIALOG_LARGE},
};
const Word help_types[] = {
    {{"HELP_TYPE_TOPIC", "help_type_topic", "TT", "tt"}, DW_HELP_TOPIC},
    {{"HELP_TYPE_MAN_PAGE", "help_type_man_page", "TM", "tm"}, DW_HELP_MAN_PAGE},
    {{"HELP_TYPE_FILE", "help_type_file", "TF", "tf"}, DW_HELP_FILE},
    {{"HELP_TYPE_APPDEFINED", "help_type_appdefined", "TA", "ta"}, DW_HELP_APPDEFINED},
};

// Copies the C string into a std::string and frees it here, so callers own nothing; null input or
// a null result becomes "".
std::string trimmed(const char *text)
{
    char *t = NewStrNoWhite(text ? text : "");
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

// Matching is exact and case-sensitive: "QS" and "qs" give DW_DIALOG_SMALL, but "Qs" gives
// nullopt. N comes from the table, so a new row needs no count changed.
template <std::size_t N>
std::optional<unsigned char> lookup(const char *text, const Word (&words)[N])
{
    const std::string t = trimmed(text);
    for (const Word &w : words)
        for (const char *name : w.names)
            if (t == name)
                return w.value;
    return std::nullopt;
}

// Spellings that stand for the caller's default volume; another one, such as "Nil", is taken as a
// real volume name.
bool default_volume(const std::string &v)
{
    return v == "nil" || v == "null" || v == "NIL" || v == "0" || v == "NULL";
}
}

std::optional<unsigned char> DwHelpDialogTypeWord(const char *text) { return lookup(text, dialog_types); }
std::optional<unsigned char> DwHelpTypeWord(const char *text) { return lookup(text, help_types); }

// The result borrows this object's string buffers, so it is valid only while the object lives and
// its strings stay unchanged. An empty title or volume becomes null, but an empty topic stays a
// pointer to "".
HelpSvcRequest DwHelpMenuRequest::request()
{
    HelpSvcRequest r{};
    r.title = title.empty() ? nullptr : title.data();
    r.volume = volume.empty() ? nullptr : volume.data();
    r.topic = topic.data();
    r.helpType = helpType;
    r.rows = rows;
    r.columns = columns;
    r.reuseFree = reuseFree;
    r.destroyOnClose = destroyOnClose;
    r.hiddenButtons = hiddenButtons;
    return r;
}

void DwHelpApplyDialogSize(DwHelpMenuRequest &r, int dialogType, const DwHelpDialogSizes &sizes)
{
    switch (dialogType) {
    case DW_DIALOG_SMALL:
        r.rows = sizes.smallRows;
        r.columns = sizes.smallColumns;
        r.hiddenButtons = HELP_HIDE_HELP | HELP_HIDE_BACK | HELP_HIDE_PRINT;
        break;
    case DW_DIALOG_MEDIUM:
        r.rows = sizes.mediumRows;
        r.columns = sizes.mediumColumns;
        r.hiddenButtons = HELP_HIDE_HELP;
        break;
    case DW_DIALOG_LARGE:
        r.rows = sizes.largeRows;
        r.columns = sizes.largeColumns;
        r.hiddenButtons = 0;
        break;
    // Browser and quick dialogs land here, as does an unknown type; zeroing clears whatever size
    // the request held before.
    default:
        r.rows = r.columns = r.hiddenButtons = 0;
    }
}

DwHelpAction DwHelpEntryAction(const DwHelpEntry &entry, const std::string &helpVolume, bool usingHelp, bool spare,
                               const DwHelpDialogSizes &sizes)
{
    DwHelpAction action;
    // Only a spare entry can hand over to a callback, and its request then stays at its defaults;
    // other application-defined entries go on to build a request.
    if (entry.helpType == DW_HELP_APPDEFINED && spare) {
        action.callback = true;
        return action;
    }
    DwHelpMenuRequest &r = action.request;
    // The first colon splits volume from topic, so "Vol:a:b" gives "Vol" and "a:b". An explicit
    // volume also wins over usingHelp, and no title is set then.
    const std::string::size_type colon = entry.topic.find(':');
    if (colon != std::string::npos) {
        r.volume = entry.topic.substr(0, colon);
        r.topic = entry.topic.substr(colon + 1);
    } else {
        r.volume = usingHelp ? "Help4Help" : helpVolume;
        r.topic = entry.topic;
        if (usingHelp)
            r.title = "Help On Help";
    }
    r.helpType = ReturnHelpType(entry.helpType);
    r.reuseFree = entry.newDialog;
    r.destroyOnClose = entry.destroyOnClose;
    DwHelpApplyDialogSize(r, entry.dialogType, sizes);
    return action;
}

// Reads entries of the form name(dialog,help,topic,volume). With default volume "Mail",
// "save(QS,TT,intro,nil)" yields name "save", a small dialog, a topic help type, topic "intro" and
// volume "Mail".
DwOnItemsParse DwParseOnItems(const char *text, const std::string &defaultVolume)
{
    DwOnItemsParse result;
    const std::string s = text ? text : "";
    std::string::size_type i = 0;
    // The field from I up to the next STOP, advancing past it; none when STOP is missing.
    auto field = [&](char stop) -> std::optional<std::string> {
        const std::string::size_type end = s.find(stop, i);
        if (end == std::string::npos)
            return std::nullopt;
        std::string f = trimmed(s.substr(i, end - i).c_str());
        i = end + 1;
        return f;
    };
    for (;;) {
        // Skipping blanks first lets trailing white space end the parse normally instead of being
        // reported as a missing parenthesis. The cast is needed because isspace is undefined for
        // negative char values.
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        if (i >= s.size())
            return result;
        DwOnItem item;
        // Parsing stops at the first error, but the entries completed before it stay in the result
        // beside the warning number.
        auto fail = [&](int number) {
            result.warning = number;
            return result;
        };
        auto name = field('(');
        // No value means the delimiter was not found, an empty one that nothing stood before it;
        // each case has its own warning.
        if (!name)
            return fail(ONITEMS_MISSING_OPEN);
        if (name->empty())
            return fail(ONITEMS_NO_NAME);
        item.name = *name;
        auto dialog = field(',');
        if (!dialog)
            return fail(ONITEMS_MISSING_COMMA1);
        auto dialogType = DwHelpDialogTypeWord(dialog->c_str());
        if (dialog->empty() || !dialogType)
            return fail(ONITEMS_NO_DIALOG_TYPE);
        item.dialogType = *dialogType;
        auto help = field(',');
        if (!help)
            return fail(ONITEMS_MISSING_COMMA2);
        auto helpType = DwHelpTypeWord(help->c_str());
        if (help->empty() || !helpType)
            return fail(ONITEMS_NO_HELP_TYPE);
        item.helpType = *helpType;
        auto topic = field(',');
        if (!topic)
            return fail(ONITEMS_MISSING_COMMA3);
        if (topic->empty())
            return fail(ONITEMS_NO_TOPIC);
        item.topic = *topic;
        auto volume = field(')');
        if (!volume)
            return fail(ONITEMS_MISSING_CLOSE);
        if (volume->empty())
            return fail(ONITEMS_NO_VOLUME);
        item.volume = default_volume(*volume) ? defaultVolume : *volume;
        result.items.push_back(item);
    }
}

// Copies the strings, so the request doesn't depend on the item afterwards. A colon in the topic
// isn't split here, since the item carries its own volume.
DwHelpMenuRequest DwOnItemRequest(const DwOnItem &item, const std::string &title, const DwHelpDialogSizes &sizes)
{
    DwHelpMenuRequest r;
    r.title = title;
    r.volume = item.volume;
    r.topic = item.topic;
    r.helpType = ReturnHelpType(item.helpType);
    DwHelpApplyDialogSize(r, item.dialogType, sizes);
    return r;
}
