/* Test stub of the style-2 coverage run-time: prints the object's name, its working directory
   and, at exit, each counter's file (when it changes), line and count. */
#include <stdio.h>
#include <stdlib.h>

struct bb_pair {
    const char *file;
    int line;
};

struct bb_object {
    int registered;
    const char *object;
    const char *directory;
    int ncounters;
    long long *counters;
    struct bb_pair *pairs;
    unsigned seconds, microseconds;
    int unused;
};

static struct bb_object *object;

static void report(void)
{
    int i;
    printf("%s\n%s\n", object->object, object->directory);
    for (i = 0; i < object->ncounters; i++) {
        if (object->pairs[i].file)
            printf("%s\n", object->pairs[i].file);
        printf("%d %lld\n", object->pairs[i].line, object->counters[i]);
    }
}

void __bb_init_func2(struct bb_object *o)
{
    o->registered = 1;
    object = o;
    atexit(report);
}
