// The print dialog's work without X: the default printer, the spooler's argument vector and
// its run, temporary files, paper sizes and the words of the paper resources.
#pragma once
#include <string>
#include <vector>

// Paper sizes and orientations.
enum { DW_PAPER_A4 = 1, DW_PAPER_LETTER = 2, DW_PAPER_LEGAL = 3 };
enum { DW_LANDSCAPE = 1, DW_PORTRAIT = 2 };
// Units of GetPaperSizeInUnits.
enum { DW_CENTIMETERS = 0, DW_INCHES = 1 };

// LPDEST, else PRINTER (either when not empty), else the first word of LP_DEFAULT; "" for none.
std::string DwPrintDefaultPrinter(const char *lp_default = "/etc/lp/default");

// The spooler run for PRINTER ("" for the default destination) and COPIES (below 1 counts
// as 1) on FILE: "lp" found along PATH, else "lpr". Empty PROGRAM when neither is there.
struct DwSpoolCommand {
    std::string program;            // full path
    std::vector<std::string> argv;  // argv[0] the bare name
};
DwSpoolCommand DwPrintSpoolCommand(const std::string &printer, int copies, const std::string &file);

// Runs the command with standard error into a private temporary file (removed again). True
// when it exited 0; *ERRORS receives its error output, each newline turned into a blank.
bool DwPrintRunSpooler(const DwSpoolCommand &command, std::string *errors);

// A new empty file of mode 0600 named PREFIX.XXXXXX in TMPDIR (else /tmp); "" on failure.
std::string DwPrintTempFile(const char *prefix);

// 1, 2 or 3 for the words of "PaperSize"; 1 or 2 for those of "PaperOrientation"; 0 for
// anything else. Surrounding white space is ignored.
int DwPrintPaperSizeOf(const char *text);
int DwPrintOrientationOf(const char *text);

unsigned char GetPaperSizeInUnits(unsigned char size, unsigned char *unit, float *width, float *height);
