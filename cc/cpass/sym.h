// Symbol table.
#pragma once

// Removes every symbol of LEVEL or deeper.
void sy_clear(int level);
// Name of symbol INDEX, null when there is none.
const char *sy_name(int index);
