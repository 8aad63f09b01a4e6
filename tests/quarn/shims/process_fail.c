/* Preloaded into cpass: fork or waitpid fails with EAGAIN or ECHILD, as FAIL_CALL names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>

static int fails(const char *name)
{
    const char *which = getenv("FAIL_CALL");
    return which && strcmp(which, name) == 0;
}

pid_t fork(void)
{
    if (fails("fork")) {
        errno = EAGAIN;
        return -1;
    }
    return ((pid_t(*)(void))dlsym(RTLD_NEXT, "fork"))();
}

pid_t waitpid(pid_t pid, int *status, int options)
{
    if (fails("waitpid")) {
        errno = ECHILD;
        return -1;
    }
    return ((pid_t(*)(pid_t, int *, int))dlsym(RTLD_NEXT, "waitpid"))(pid, status, options);
}
