// The exception-range table: code ranges with their handlers, laid out at shutdown as the data
// object ".L_exceptionRangeTable" in .exception_ranges.
#pragma once

// Labels are the symbols of the labels; SYMBOL is -1 or the symbol that goes with the handler.
void yExceptionRange(int start, int start_offset, int end, int end_offset, int handler, int symbol);
// Declares the table's segment and its initialisers; nothing without ranges.
void yBuildERT();
void yRefreshERT();
