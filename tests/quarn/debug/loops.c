/* For loops for the debugger: the iteration of a for loop is stepped on the loop's first line. */
int printf(const char *, ...);

int main(void)
{
    int i, j, s = 0; /* @decl */
    for (i = 0; /* @for */
         i < 2; /* @cond */
         i++) { /* @iter */
        int t = i * 2; /* @body */
        s += t; /* @sum */
    }
    for (j = 0; j < 2; j++) /* @inline */
        s += j; /* @single */
    printf("s=%d\n", s); /* @print */
    return 0; /* @return */
}
