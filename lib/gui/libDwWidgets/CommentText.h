// The comment box's texts and deliveries, without X: the mail, the printed listing, the
// system report's commands, the display connection, dead.letter.
#pragma once
#include <string>

// True when TEXT has a character other than blanks, tabs and newlines.
bool DwHasComment(const std::string &text);

struct DwComment {
    std::string address;   // emailAddress
    std::string appName;   // empty: "(application name N/A)"
    std::string version;   // empty: "(version N/A)"
    std::string topic;     // the topic word
    std::string copyTo;    // LOGNAME, or empty
    std::string text;
    std::string systemInfo;  // empty: no report section
    std::string locale;      // of messages
    std::string fax;         // printed before the listing when not empty
};
std::string DwCommentMail(const DwComment &c);
std::string DwCommentListing(const DwComment &c);

// Mails the comment to its address and, when set, to copyTo. False when a mailer could not
// run or failed.
bool DwMailComment(const DwComment &c);
// Prints LISTING with lp (along PATH) and gives its output, newlines as blanks. 0, -1 when
// no temporary file could be made.
int DwPrintListing(const std::string &listing, std::string &output);

// A report section's command output, or "Unable to get information.\n" when PROGRAM does
// not exist or the command cannot start.
std::string DwCommandOutput(const char *program, const char *command);
// "local", "remote" or "unknown" for a display name on the machine NODE (empty: unknown).
const char *DwDisplayConnection(const char *displayName, const char *node);
// Appends TEXT to "dead.letter" here, else in $HOME; nothing for an empty text.
void DwSaveDeadLetter(const std::string &text);
