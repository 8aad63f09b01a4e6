// The GUI test dump: dormant unless FORGEBAY_GUI_DUMP names a directory at start-up. Then
// SIGUSR1 makes the event loop write <dir>/<pid>.<n>.json: one JSON object a line for every
// widget and gadget below the application shell, depth first.
#pragma once
#include <X11/Intrinsic.h>
#include <functional>
#include <ostream>
#include <string>

// Called by every graphical program once its application shell exists. True when installed.
bool DwTestDumpInstall(XtAppContext app, Widget shell);
// Another library's lines: called at every dump, writes whole lines to the stream.
using DwTestDumpSource = std::function<void(std::ostream &out)>;
void DwTestDumpAddSource(DwTestDumpSource source);
// TEXT as a JSON string literal.
std::string DwTestDumpQuote(const std::string &text);
