// The copy of an s-file that a create makes: the bytes are read once, the head of the delta
// table is scanned in memory (root deltas, the data delta's name history and conflict record)
// and the same bytes are written to the new file.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "wsk_err.h"
#include "wsk_sfile.h"

class Wsk_name_tree;

// The stopwatches "    To smart copy files:" and "    To do smarts():" (null until created).
void wsk_smart_copy_init_timing();
void wsk_smart_copy_print_timing();

class Wsk_smart_copy {
public:
    // Reads the s-file SRC and scans its head; errors of the reader (an empty file has no head
    // and is no error: empty() tells). TIMED false leaves the stopwatches alone (for a thread
    // beside the transaction's).
    Wsk_errp read(const char *src, bool timed = true);
    // The same for the s-file SRC whose bytes (read-only, mode 0444) are BYTES.
    Wsk_errp take(const char *src, std::string bytes);
    // Writes the bytes read to a new file made from TMPL (its trailing XXXXXX replaced) with
    // the source's permission bits; errors 1005, 1008, 1009 (the new file then removed).
    Wsk_errp write_temp(std::string &tmpl) const;
    // Puts the bytes read at DST kill-safely: they are written to a new file of DIR (DST's
    // directory) that has no name, BEFORE_NAMED runs (its error ends it, the file then
    // gone) and the file is linked at DST. Where that cannot be done (no such files here, DST
    // there already, a failed write), write_temp(TMPL) and a rename over DST
    // (RENAME_FAILED the format of its error) do it, with the errors of those.
    Wsk_errp create(const char *dir, const char *dst, std::string tmpl, const std::function<Wsk_errp()> &before_named,
                    const char *rename_failed) const;

    // Whether the bytes were read from SRC and SRC is still that file.
    bool still_read_from(const char *src) const;

    bool empty() const { return bytes_.empty(); }
    const std::string &bytes() const { return bytes_; }
    // The status of the file when read (null for bytes taken).
    const struct stat *read_status() const { return read_ ? &status_ : nullptr; }
    // The values of the data delta's name-history lines, newline included.
    const std::vector<std::string> &name_history() const { return name_history_; }
    // The data delta records an unresolved conflict.
    bool conflict() const { return conflict_; }
    // The root deltas, as build_tree_of_roots reads them (null for an empty file, or once
    // dropped).
    const Wsk_sfile *roots() const { return roots_.get(); }
    // Hands the model of the root deltas over (null after).
    std::unique_ptr<Wsk_sfile> release_roots() { return std::move(roots_); }
    // Frees the model of the root deltas (a view took their SmIDs): a copy kept for later holds
    // its bytes and little else.
    void drop_roots() { roots_.reset(); }
    // The memory a kept copy holds, roughly (its roots dropped).
    std::size_t footprint() const;

private:
    Wsk_errp scan(bool timed);

    std::string path_;
    std::string bytes_;
    unsigned mode_ = 0444;
    struct stat status_ = {};
    bool read_ = false;
    std::vector<std::string> name_history_;
    bool conflict_ = false;
    std::unique_ptr<Wsk_sfile> roots_;
};

// Copies the s-file SRC to DST (its directory there) from one read: DST appears whole, with
// SRC's permission bits. CANNAME's name tree from the data delta's name history goes to TREE,
// the model of the root deltas to ROOTS, and *CONFLICT becomes 1 when the data delta records a
// conflict (else it is left as it was). An empty SRC is not copied and gives neither tree nor
// roots. Errors of the read, the tree and the write; no DST is left after one.
Wsk_errp wsk_smart_copy_file(const char *dst, const char *src, const char *canname, std::unique_ptr<Wsk_name_tree> &tree,
                             std::unique_ptr<Wsk_sfile> &roots, int *conflict);
