// Memory-error report of the numerical library's run time: "NAME: cannot allocate N bytes".
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" void ___kerlib_dss_memerr_(const char *name, const std::int64_t *count)
{
    char shown[7] = {};
    if (name)
        std::strncpy(shown, name, 6);
    std::fprintf(stderr, "%s: cannot allocate %lld bytes\n", shown,
                 static_cast<long long>(count ? *count : 0));
    std::fflush(stderr);
}
