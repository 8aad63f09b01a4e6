// DwPrint: the print dialog on DwDialog. Print to a printer or a file, with paper size and
// orientation choices; on Print the client's printCallback writes the file it is given.
#pragma once
#include <Xm/Xm.h>

#include "PrintSpool.h"

extern WidgetClass dwPrintWidgetClass;
typedef struct _DwPrintClassRec *DwPrintWidgetClass;
typedef struct _DwPrintRec *DwPrintWidget;

// Call data of printCallback: the client writes FILE_NAME and sets WRITTEN; COPIES below 1
// counts as 1.
typedef struct {
    char file_name[1024];
    char written;
    int copies;
} DwPrintCallbackStruct;

// Destinations.
enum { DW_PRINT_TO_PRINTER = 0, DW_PRINT_TO_FILE = 1 };

// An unmanaged DwPrint NAME in a new dialog shell NAME_popup, which goes with it.
Widget DwCreatePrintDialog(Widget parent, const char *name, ArgList args, Cardinal count);
