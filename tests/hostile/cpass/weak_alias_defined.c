/*
 * Declares f a weak alias of g, then defines both functions.
 */
#pragma weak f = g
int g(void) { return 1; }
int f(void) { return 2; }
