// The object form of a unit's data: segments, stabs, init and fini calls and the idents laid
// into the object's sections.
#pragma once

void yDataAndStabs();
