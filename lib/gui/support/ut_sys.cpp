/*
 * Thin wrappers over the C library and the password database, for freeing memory, finding the real
 * user and testing for a directory.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ut_support.h"

void *ut_free(void *p)
{
    void *volatile answer = p;  // the value only, never used to reach the memory
    std::free(p);
    return answer;
}

int ut_get_user(char *name, char *home)
{
    const struct passwd *pw = ::getpwuid(::getuid());
    if (!pw)
        return -1;
    for (const auto &[out, text] : {std::make_pair(name, pw->pw_name), std::make_pair(home, pw->pw_dir)}) {
        if (!out)
            continue;
        // At most 1023 characters fit beside the NUL. The name is copied before the home directory
        // is checked, so -1 can leave name filled.
        if (std::strlen(text) >= 1024)
            return -1;
        std::strcpy(out, text);
    }
    return 0;
}

int ut_is_directory(char *path)
{
    std::size_t n = std::strlen(path);
    if (n == 0)
        return 0;
    // The length test keeps "/" whole.
    if (n > 1 && path[n - 1] == '/')
        path[n - 1] = '\0';
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
