/*
 * Jumps out of nested calls back to main, which sees setjmp return 0, then 30, then 1.
 */
#include <setjmp.h>
#include <stdio.h>

static jmp_buf env;

static void dive(int depth)
{
    if (depth == 3)
        longjmp(env, depth * 10);
    printf("down %d\n", depth);
    dive(depth + 1);
}

int main(void)
{
    /* Volatile keeps the count defined after longjmp, as it changes after setjmp. */
    volatile int tries = 0;
    int r = setjmp(env);

    tries++;
    printf("setjmp gave %d (try %d)\n", r, tries);
    /* A longjmp value of 0 arrives as 1, so the third try ends the program. */
    if (r == 0)
        dive(1);
    else if (tries < 3)
        longjmp(env, 0);
    return 0;
}
