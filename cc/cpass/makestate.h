// Makestate record of the compilation.
#pragma once

// Writes the record of the files the preprocessor opened; called after a successful run.
void nqr_makestate_cpp_done();
