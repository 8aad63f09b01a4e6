// Redeclaration of a visible name: the rules by kind (object or function), by level and by
// storage class, their messages, and the link to an outer declaration with linkage.
#pragma once
#include "types.h"

struct Redeclaration {
    int sym = 0;          // the symbol that carries the declaration; 0: a new entry is needed
    int hide = 0;         // with sym 0: the entry the new one hides (0: none)
    bool file_entry = false;  // the new entry is a second file-scope entry
    int outer = 0;        // the compatible declaration with linkage found by the extern checks
    bool outer_defined = false;  // that declaration is a definition
    Type type = 0;        // the type of the new entry, or the kept symbol's new type
};

// OLD is visible under the name being declared with type T and class K (SC_NONE, or the class
// after the block rules: objects without a class in a block are SC_AUTO) at level LEVEL.
// DEFINING: a function definition or an initialised declaration; FUNCDEF: a function
// definition.
Redeclaration dcl_redeclare(int old, Type t, int k, int level, bool defining, bool funcdef);
