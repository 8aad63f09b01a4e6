// The in-process code generator quarn (-y -asmx).
#pragma once

void yInit(int argc, char **argv);
// Executes the assembler-subset text of FILE.
void ySideDoor(const char *file);
void yShutDown();
