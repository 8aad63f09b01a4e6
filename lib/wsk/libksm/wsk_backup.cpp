#include "wsk_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_path.h"
#include "wsk_trans_msgs.h"
#include "wsk_workspace.h"
#include "wsk_wslife.h"

const char wsk_backup_files_dir[] = WSK_METADATA_DIR "/backup/files";

Wsk_errp wsk_make_backup_file(const char *relpath)
{
    char dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
    wsk_parse_filename(relpath, dir, base);
    std::string area = wsk_backup_files_dir;
    std::string tmp = std::string(dir) == "." ? area + "/T." + base + ".XXXXXX"
                                              : area + "/" + dir + "/T." + base + ".XXXXXX";
    std::string target = area + "/" + relpath;
    if (Wsk_errp e = wsk_create_file_dirs(tmp.c_str()))
        return e;
    if (Wsk_errp e = wsk_copy_to_temp(tmp, relpath))
        return e;
    wsk_test_kill_point("backup-copy");
    if (Wsk_errp e = wsk_rename_over(tmp.c_str(), target.c_str(), libksm_text(msg_rename_tmp_failed))) {
        ::unlink(tmp.c_str());
        return e;
    }
    return nullptr;
}

Wsk_errp wsk_restore_backup_file(const char *saved, const char *relpath)
{
    char dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
    wsk_parse_filename(relpath, dir, base);
    std::string tmp = std::string(dir) + "/T." + base + ".XXXXXX";
    if (Wsk_errp e = wsk_create_file_dirs(relpath))
        return e;
    if (Wsk_errp e = wsk_copy_to_temp(tmp, saved))
        return e;
    if (Wsk_errp e = wsk_rename_over(tmp.c_str(), relpath, libksm_text(msg_rename_tmp_failed))) {
        ::unlink(tmp.c_str());
        return e;
    }
    return nullptr;
}

Wsk_errp wsk_remove_backup(Wsk_workspace *ws)
{
    char md[WSK_PATH_MAX];
    if (Wsk_errp e = ws->get_full_metadata_dir(md))
        return e;
    std::string backup = std::string(md) + "/backup";
    struct stat st;
    if (::lstat(backup.c_str(), &st) != 0)
        return nullptr;
    Wsk_errp removed = wsk_remove_tree(backup.c_str());
    if (::lstat(backup.c_str(), &st) != 0)
        return nullptr;
    for (int n = 1; n <= 10; ++n) {
        std::string aside = backup + "." + std::to_string(n);
        if (::rename(backup.c_str(), aside.c_str()) == 0) {
            wsk_issue_warning(2601, 0, libksm_text(msg_backup_renamed), backup.c_str(), aside.c_str());
            return nullptr;
        }
    }
    return wsk_make_err(2080, 0, libksm_text(msg_backup_not_removed), backup.c_str());
}
