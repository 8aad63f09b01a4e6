/*
 * Keeps the umask found by the last umask_save, hands out one shared object per file kind, and
 * reads two workspace variables from the environment. The kind objects are made on first request
 * and belong to the static table in wsk_get_filetype, so a caller must not delete them.
 */
#include "ksm_services.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "libksm_cat.h"
#include "wsk_path.h"

namespace {
int saved_umask = 0;
}

void umask_save()
{
    // The mask can be read only by setting it, so it is 0 until the next line puts it back.
    mode_t m = umask(0);
    umask(m);
    saved_umask = static_cast<int>(m);
}

int umask_get() { return saved_umask; }

bool Wsk_filetype::compatible(const Wsk_filetype *other) const
{
    if (!other)
        return false;
    // Identity is enough for equal kinds, as wsk_get_filetype gives one object per kind.
    if (other == this)
        return true;
    auto is_file = [](int k) { return k >= file1 && k <= file3; };
    return is_file(kind_) && is_file(other->kind_);
}

const char *Wsk_filetype::get_string() const
{
    switch (kind_) {
    case file1:
    case file2:
    case file3:
        return libksm_text(KSM_FILETYPE_FILE);
    case directory:
        return libksm_text(KSM_FILETYPE_DIRECTORY);
    case symlink:
        return libksm_text(KSM_FILETYPE_SYMLINK);
    default:
        return libksm_text(KSM_FILETYPE_UNKNOWN);
    }
}

Wsk_filetype *wsk_get_filetype(int kind)
{
    static std::array<std::unique_ptr<Wsk_filetype>, 6> kinds;
    // A kind of -1 or 6 becomes unknown (0), which keeps the index inside the table.
    if (kind < 0 || kind >= static_cast<int>(kinds.size()))
        kind = Wsk_filetype::unknown;
    if (!kinds[kind])
        kinds[kind] = std::make_unique<Wsk_filetype>(kind);
    return kinds[kind].get();
}

void getenv_keystow_ws(char *buf)
{
    const char *value = std::getenv("KEYSTOW_WS");
    // A value of WSK_PATH_MAX bytes or more is cut to fit, with its closing null.
    std::snprintf(buf, WSK_PATH_MAX, "%s", value ? value : "");
}

void getenv_keystow_wspath(const char **out) { *out = std::getenv("KEYSTOW_WSPATH"); }
