#ifndef CPASS_DEEP_STACK_H
#define CPASS_DEEP_STACK_H
// The compiler's walks recurse once per level of an expression: they run on a stack of their own,
// large enough for expressions of some hundred thousand levels. Running out of it ends the
// compilation with a message instead of a signal.
#include <pthread.h>

// Calls BODY(argc, argv) on a thread with that stack and returns its result.
int run_on_deep_stack(int (*body)(int, char **), int argc, char **argv);

// Starts BODY(ARG) on a further thread with such a stack, which takes no signal from outside
// (those go to the compiling thread); false when no thread could be made.
bool start_deep_thread(pthread_t *thread, void (*body)(void *), void *arg);

#endif
