// The Help menu's decisions, without X: the words of the dialog-type and help-type
// converters, the requests of its entries, and the parsing of the "onItems" list.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "DwHelp.h"

// Dialog types of the menu's resources.
enum { DW_DIALOG_BROWSER, DW_DIALOG_QUICK, DW_DIALOG_SMALL, DW_DIALOG_MEDIUM, DW_DIALOG_LARGE };
// Help types of the menu's resources.
enum { DW_HELP_TOPIC, DW_HELP_MAN_PAGE, DW_HELP_FILE, DW_HELP_APPDEFINED };

// The value of a converter word (white space at both ends ignored), or none.
std::optional<unsigned char> DwHelpDialogTypeWord(const char *text);
std::optional<unsigned char> DwHelpTypeWord(const char *text);

// Rows and columns of the three quick sizes.
struct DwHelpDialogSizes {
    int smallRows = 10, smallColumns = 50;
    int mediumRows = 20, mediumColumns = 80;
    int largeRows = 30, largeColumns = 100;
};

// A request as owned strings; request() lends them to a HelpSvcRequest.
struct DwHelpMenuRequest {
    std::string title, volume, topic;
    int helpType = 0, rows = 0, columns = 0, reuseFree = 0, destroyOnClose = 0, hiddenButtons = 0;
    HelpSvcRequest request();
};

// Rows, columns and hidden buttons of DIALOG_TYPE into R.
void DwHelpApplyDialogSize(DwHelpMenuRequest &r, int dialogType, const DwHelpDialogSizes &sizes);

// One help entry's settings.
struct DwHelpEntry {
    int dialogType = DW_DIALOG_BROWSER;
    bool newDialog = true;
    bool destroyOnClose = false;
    std::string topic;
    int helpType = DW_HELP_TOPIC;
};
// What activating an entry does: the application's callback or a help request.
struct DwHelpAction {
    bool callback = false;
    DwHelpMenuRequest request;
};
// A topic "volume:topic" names its own volume; USING_HELP asks for "Help4Help" titled
// "Help On Help"; SPARE entries of the application-defined help type call back.
DwHelpAction DwHelpEntryAction(const DwHelpEntry &entry, const std::string &helpVolume, bool usingHelp, bool spare,
                               const DwHelpDialogSizes &sizes);

// One "name(dialogtype,helptype,topic,volume)" of the list.
struct DwOnItem {
    std::string name;
    unsigned char dialogType = 0;
    unsigned char helpType = 0;
    std::string topic;
    std::string volume;  // "nil" and the like: the default volume
    bool attached = false;
};
struct DwOnItemsParse {
    std::vector<DwOnItem> items;  // those before the first error
    int warning = 0;              // 0, or the catalogue number (set 2) of the error
};
DwOnItemsParse DwParseOnItems(const char *text, const std::string &defaultVolume);
// The request of a parsed entry.
DwHelpMenuRequest DwOnItemRequest(const DwOnItem &item, const std::string &title, const DwHelpDialogSizes &sizes);
