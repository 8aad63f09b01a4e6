// DwFile: the file chooser. A directory line, a filter line, a grid of the directory's files
// with small pictures (in SCCS mode: plain, under SCCS or checked out), a name field, an
// optional work area, the buttons OK, Apply, Update, Cancel and Help and a message line.
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwFileWidgetClass;
typedef struct _DwFileClassRec *DwFileWidgetClass;
typedef struct _DwFileRec *DwFileWidget;

// One entry of the listing; kinds DW_FILE_* (FileModel.h).
typedef struct {
    int selected;
    char *name;
    char **picture;
    unsigned char kind;
} DwFileEntry;

typedef struct {
    int reason;
    XEvent *event;
    char *value;      // the name field, trimmed, or null
    char **values;    // qualified names, one per word of the value
    int numValues;
    char *directory;  // the directory the callback concerns
} DwFileCallbackStruct;

// Codes of DwFileGetChild.
enum { DW_FILE_OK_BUTTON = 1, DW_FILE_APPLY_BUTTON = 2, DW_FILE_UPDATE_BUTTON = 3, DW_FILE_CANCEL_BUTTON = 4,
       DW_FILE_HELP_BUTTON = 5, DW_FILE_DIRECTORY_LABEL = 6, DW_FILE_DIRECTORY_LINE = 7, DW_FILE_FILTER_LABEL = 9,
       DW_FILE_FILTER_LINE = 10, DW_FILE_GRID = 12, DW_FILE_MESSAGE = 13, DW_FILE_TEXT_LABEL = 14,
       DW_FILE_SEPARATOR = 15, DW_FILE_TEXT = 16, DW_FILE_WORK_AREA = 17 };

Widget DwFileCreateFile(Widget parent, const char *name, ArgList args, Cardinal count);
// A DwFile in a new dialog shell NAME_popup, which goes with it.
Widget DwFileCreateFileDialog(Widget parent, const char *name, ArgList args, Cardinal count);
// Shows the application's ENTRIES of DIRECTORY that pass the filter (not ".", nor ".." in "/").
void DwFileDisplayFiles(Widget widget, const char *directory, DwFileEntry *entries, int count);
// Clears the message line and reads the current directory again.
void DwFileReset(Widget widget);
Widget DwFileGetChild(Widget widget, int code);
// Reads DIRECTORY and shows it: 0, or -1 after "Cannot access directory.".
int DwFileChangeDirectory(Widget widget, const char *directory);
// Reads DIRECTORY in SCCS mode (without redisplay).
int DwFileFilterSCCS(Widget widget, const char *directory);
// The picture of kind N: 0 file, 1 directory, 2 go-up, 3 checked out, 4 SCCS file.
char **DwFileGetXpmData(Widget widget, int n);
// Copies of the entries (free with DwFileFreeEntries) and their count.
DwFileEntry *DwFileGetFiles(Widget widget);
int DwFileGetNumFiles(Widget widget);
void DwFileFreeEntries(DwFileEntry *entries, int count);
// Shows TEXT in the message line with the bell; null clears it.
void DwFileUpdateMessageLabel(Widget widget, const char *text);
// New copy of the name field, trimmed.
char *DwFileGetString(Widget widget);
// Copies of the selected entries (free with DwFileFreeEntries) and their count.
DwFileEntry *DwFileGetSelectedFiles(Widget widget);
int DwFileGetNumSelectedFiles(Widget widget);
// Clears every selected mark and the name field.
void DwFileClearSelection(Widget widget);
// Sorts ENTRIES by name: ".." first, then strcmp (strcoll in a multibyte locale).
void DwFileSortFiles(DwFileEntry *entries, int count);
// All names of DIRECTORY (its quoting removed), as DIRECTORY/name when FULL: 0 with a new
// array (free with DwFileFreeNames), or -1 with none when it cannot be read.
int DwFileReadDirectoryEntries(const char *directory, Boolean full, char ***names, int *count);
void DwFileFreeNames(char **names, int count);
// DIRECTORY qualified against the working directory, expanded, canonicalised and without its
// quoting, and FILTER expanded, as new strings: 0, or -1 (no directory) for a path of
// DW_PATH_MAX bytes or more.
int DwFileQualify(const char *directory, const char *filter, char **directoryOut, char **filterOut);
// True when NAME passes FILTER, hidden files as the widget's "showHiddenFiles" says / never
// through a pattern beginning with "*".
Boolean DwFileApplyFilter(Widget widget, const char *filter, const char *name);
Boolean DwFileApplyUserFilter(const char *filter, const char *name);
// The SCCS kind and picture of the file PATH from the names in its SCCS directory; the kind.
int DwFileGetSCCSInfo(Widget widget, const char *path, char **sccsEntries, int count, char ***picture,
                      unsigned char *kind);
// Kind 1 (a directory, ".." with the go-up picture) or 2 (a regular file) and its picture: 0;
// another kind of file: kind 255, no picture, -1; the errno of stat when PATH cannot be
// examined (kind and picture unchanged).
int DwFileGetFileInfo(Widget widget, const char *path, char ***picture, unsigned char *kind);
// The name field's class of TEXT (DW_SYNTAX_*, FileModel.h); an unset variable is reported in
// the message line.
int UpdateSyntax(Widget widget, const char *text);
