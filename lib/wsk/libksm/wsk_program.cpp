/*
 * Runs the common start-up of a command: version request, umask, library, message texts, then a
 * check of the current directory. It returns -1 when all steps pass, 0 after a version request,
 * 255 without a run directory and 1 for an overlong current directory.
 */
#include "wsk_program.h"

#include <libintl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "ksm_services.h"
#include "libksm_cat.h"
#include "wsk_path.h"
#include "wsk_startup.h"

int wsk_program_start(int argc, char **argv, const char *version, const char *domain)
{
    if (wsk_check_if_invoked_for_version(argc, argv, version))
        return 0;
    umask_save();
    wsk_init(argv[0]);
    const char *run_dir = nullptr;
    if (wsk_find_run_dir(&run_dir)) {
        libksm_print_cwd_error();
        return 255;
    }
    std::string locale_dir = std::string(run_dir) + "/../lib/locale";
    bindtextdomain(domain, locale_dir.c_str());
    textdomain(domain);
    libksm_init();
    // The programs record and work from the current directory: one longer than a path may be
    // here is refused.
    char cwd[WSK_PATH_MAX];
    // Other getcwd failures do not stop the start-up. The second call allocates its buffer, hence
    // the free.
    if (!::getcwd(cwd, sizeof cwd) && (errno == ERANGE || errno == ENAMETOOLONG)) {
        std::unique_ptr<char, decltype(&std::free)> full(::getcwd(nullptr, 0), &std::free);
        wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_UNUSABLE_NAME), full ? full.get() : ".")
            ->print();
        return 1;
    }
    return -1;
}
