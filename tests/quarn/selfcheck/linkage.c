/* Statics and externs across two units (the other is linkage-other.c): shared data, a
   function called both ways, and statics of the same name in each unit kept apart. */
int printf(const char *, ...);

extern int shared;
extern int shared_table[4];
extern const char shared_name[];
int counter = 5;
static int hidden = 1;           /* the other unit has a static of the same name */

int bump(int by);
int other_hidden(void);
int call_back(int (*f)(int));
int next_id(void);

static int twice(int x) { return 2 * x; }

int from_main(int x) { return x + counter; }

static int failures;

static void check(int ok, int tag)
{
    if (!ok) {
        printf("linkage: check %d failed\n", tag);
        failures++;
    }
}

int main(void)
{
    check(shared == 42 && shared_table[3] == 13, 1);
    check(shared_name[0] == 'o' && shared_name[4] == 'r', 2);
    check(bump(3) == 8 && counter == 8, 3);
    shared = 7;
    check(bump(0) == 8 && shared == 7, 4);
    check(hidden == 1 && other_hidden() == 99, 5);
    check(call_back(twice) == 2 * 100 && call_back(from_main) == 100 + counter, 6);
    check(next_id() == 1 && next_id() == 2 && next_id() == 3, 7);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}
