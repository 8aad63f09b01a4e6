// Expression-tree node store.
#pragma once

// Leak check of the node store at the end of a function and of the unit.
void t1check();
