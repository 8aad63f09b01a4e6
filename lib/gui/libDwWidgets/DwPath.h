// Path and string utilities of the widget library: trimming, expansion of ~ and $VAR,
// canonicalisation, splitting, and centring a dialog. Texts of DW_PATH_MAX bytes or more are
// refused.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

constexpr int DW_PATH_MAX = 1024;

// New malloc copy of TEXT without leading and trailing white space (multibyte aware).
char *NewStrNoWhite(const char *text);
// Expands a leading ~ or ~user and $NAME / ${NAME} (a set variable becomes its value followed
// by "/"); quoted parts and \$... stay. 0, or -1 when the result does not fit into SIZE bytes.
int DwExpandPath(const char *text, char *out, int size);
// Length of the expansion plus 1, or -1 past DW_PATH_MAX bytes.
int DwExpandPathLength(const char *text);
// OUT (DW_PATH_MAX bytes): TEXT with runs of "/" joined, "." dropped and ".." resolved
// through symbolic links; TEXT unchanged when a prefix before ".." does not exist.
char *DwCanonicalizePath(const char *text, char *out);
// Empties the canonicalisation cache.
void DwCanonicalizeReset();
// True when the canonicalised, then expanded, TEXT is absolute; *RESULT (when given) receives
// the expansion as a new XtMalloc string.
Boolean AbsolutePath(const char *text, char **result);
Boolean DwFileAbsolutePath(const char *text);
// TEXT without the backslashes before its first quoted part and without that part's quotes.
std::string StripShellQuotes(const char *text);
// True when TEXT, without its shell quoting, names a directory.
Boolean IsaValidDirectory(const char *text);
// Splits an absolute PATH: a directory gives a copy of it and *LAST null; else the last
// component and the directory before it, which must exist. New XtMalloc strings.
Boolean GetDirectoryAndBasename(const char *path, char **dir, char **last);
// Just after the last "/" of TEXT (TEXT itself without one); null for null.
char *DwGetBaseName(char *text);
// strdup of TEXT before its last "/" ("/" when empty); null for null, 0 or 1 bytes, no "/".
char *DwGetDirName(const char *text);
// XtMalloc copy of the last component; trailing slashes are cut off TEXT.
char *DwFileBasename(char *text);
// Centres WIDGET on the screen when its parent is a dialog shell.
void DwCenterDialog(Widget widget);
