/* if/else chains, loops, break, continue, goto, ?:, && and ||, switches of every shape */
int printf(const char *, ...);

int dense(int x) { switch (x) { case 0: return 10; case 1: return 11; case 2: return 12; case 3: return 13; } return -1; }
int holes(int x) { switch (x) { case 1: return 1; case 2: return 2; case 4: return 4; default: return 0; } }
int sparse(int x) { switch (x) { case 1: return 1; case 100: return 2; case 200: return 3; case 300: return 4; } return 0; }
int negative(int x) { switch (x) { case -3: return 3; case -2: return 2; case -1: return 1; } return 0; }
/* An argument of -1 converts to 4294967295 and so takes the first case. */
int uns(unsigned x) { switch (x) { case 4294967295u: return 1; case 7: return 2; } return 0; }
/* The smallest value is written as a subtraction because 9223372036854775808 does not fit in long
   long. */
int wide(long long x) { switch (x) { case -9223372036854775807LL - 1: return 1; case 0: return 2; case 9223372036854775807LL: return 3; } return 0; }
int run(int x) { switch (x) { case 10: case 11: case 12: case 13: case 14: return x; case 15: case 16: case 17: case 18: case 19: return -x; case 1000: return 0; } return 99; }

int main(void)
{
    int i, s = 0;
    /* For i = 1 the row is 11 1 2 0 0 11; for i = -1 it is -1 0 0 1 1 99. */
    for (i = -4; i < 6; i++)
        printf("%d: %d %d %d %d %d %d\n", i, dense(i), holes(i), sparse(i * 100), negative(i), uns(i), run(i + 10));
    printf("%d %d %d\n", wide(0), wide(-9223372036854775807LL - 1), wide(9223372036854775807LL));
    for (i = 0; i < 10; i++) {
        if (i == 2)
            continue;
        if (i == 8)
            break;
        /* Adds 0, 1, 3, 4, 5, 6 and 7, giving 26: 2 is skipped and 8 ends the loop. */
        s += i;
    }
    i = 0;
    while (i < 5)
        i += 2;
    /* i enters as 6 and the body runs until it reaches 3. */
    do
        i--;
    while (i > 3);
    printf("%d %d\n", s, i);
    if (s > 100)
        printf("big\n");
    else if (s > 10)
        printf("medium\n");
    else
        printf("small\n");
    i = 0;
again:
    /* Jumps back twice and leaves i at 3. */
    if (++i < 3)
        goto again;
    printf("%d %d %d %d\n", i, s > 3 ? 1 : 2, s && i, s || 0);
    if (s > 3 && i == 3)
        printf("and\n");
    /* The left side is false for 26, so the right side decides. */
    if (s < 3 || i == 3)
        printf("or\n");
    return 0;
}
