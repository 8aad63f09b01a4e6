// The canvas lines of the GUI test dump: every registered canvas and its objects.
#pragma once
#include <ostream>

// Adds the canvas lines to the dump once per process.
void GwCanvasDumpInstall();
void GwCanvasDumpWrite(std::ostream &out);
