/* The second unit of linkage.c. */
extern int counter;
int shared = 42;
int shared_table[4] = {10, 11, 12, 13};
const char shared_name[] = "other";
static int hidden = 99;

int bump(int by)
{
    counter += by;
    return counter;
}

int other_hidden(void) { return hidden; }

int call_back(int (*f)(int)) { return f(100); }

int next_id(void)
{
    /* Starts at zero and keeps its value between calls, so the first call returns 1, the next 2. */
    static int id;
    return ++id;
}
