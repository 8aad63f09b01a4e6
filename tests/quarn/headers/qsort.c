/*
 * Sorts integers and strings through comparison callbacks, then searches the sorted integers.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int by_value(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    /* Comparing instead of subtracting avoids overflow for values far apart. */
    return x < y ? -1 : x > y;
}

static int by_name(const void *a, const void *b)
{
    /* The elements are themselves pointers, so each argument points to a char pointer. */
    return strcmp(*(char *const *)a, *(char *const *)b);
}

int main(void)
{
    int values[] = {5, -3, 12, 0, 7, -3, 99, 1};
    char *names[] = {"pear", "apple", "fig", "banana"};
    int key = 7, *found;
    size_t i, n = sizeof values / sizeof values[0];

    qsort(values, n, sizeof values[0], by_value);
    for (i = 0; i < n; i++)
        printf("%d%c", values[i], i + 1 < n ? ' ' : '\n');
    qsort(names, 4, sizeof names[0], by_name);
    printf("%s %s %s %s\n", names[0], names[1], names[2], names[3]);
    /* bsearch needs the order by_value produced; in -3 -3 0 1 5 7 12 99 the key is at index 5. */
    found = bsearch(&key, values, n, sizeof values[0], by_value);
    printf("7 at %d\n", found ? (int)(found - values) : -1);
    return 0;
}
