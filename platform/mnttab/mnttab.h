// The mount table: entries of {special, mount point, type, options, device}, built from a
// mountinfo-format table (/proc/self/mountinfo unless a test chose another source).
//
// A bind mount (root field other than "/") whose device also has a "/"-rooted entry becomes
// type "lofs" with, as special, the directory it shows. The options are the per-mount options
// followed by the file-system options, comma separated.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct Wsk_mntent {
    std::string special;
    std::string mount_point;
    std::string type;
    std::string options;
    dev_t device = 0;
};

// Reads the whole table in order; false (and no entries) when the source cannot be read.
bool wsk_mnttab_read(std::vector<Wsk_mntent> &entries);

// Chooses the table file read by wsk_mnttab_read (same format as /proc/self/mountinfo);
// null returns to the system's table.
void wsk_mnttab_set_source(const char *path);
const char *wsk_mnttab_source();

// True when OPTIONS (comma separated) holds NAME followed by the end, "," or "=".
bool wsk_mnttab_has_option(const std::string &options, const char *name);
