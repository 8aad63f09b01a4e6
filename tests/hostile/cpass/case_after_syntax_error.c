/* A malformed declaration precedes a case label within the switch body. */
int f(int i) { switch (i) { int 1; case 2: return 2; } return 0; }
