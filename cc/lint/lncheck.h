// The checks of lintpass across all loaded files.
#pragma once

// Unnecessary includes, .c/.h pairs (-Nd), unused and undefined names, return values.
void intermodule_analyz();
