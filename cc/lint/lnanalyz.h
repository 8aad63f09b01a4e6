// The inter-procedural analysis: every program unit in call order from main, callees first.
#pragma once

// Runs the analysis with MAIN_SYM (0: no file defines main) and posts its messages.
void Global_Analyz(int main_sym);
