/* Calls the integer 0, which is not a function, inside a compound assignment. */
int s; void g(void) { s += (0)(); }
