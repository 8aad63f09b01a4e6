// The assembler run of the output plan: the temporary assembly file and its removal.
#pragma once
#include <string>
#include <vector>

// Creates D/quarnXXXXXX (D from -td, else TMPDIR, else /tmp) and catches the signals that
// would leave it behind while it exists. Returns its name.
std::string yMakeTempAsm();
// Removes the temporary file (echoed under -verbose) and restores the saved dispositions.
void yRemoveTempAsm();
// Runs ARGV (ARGV[0] is the program) and waits for it; false when it failed.
bool yRunAssembler(const std::vector<std::string> &argv);
