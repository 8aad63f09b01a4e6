// Rename matching and name-table upkeep of one transaction. Files are the same across
// workspaces when the root deltas of their s-files have the same SmIDs. The index maps each
// root SmID to the names it has in the source's and the destination's name tables; with it a
// file found under a name in one workspace only is paired with its partner in the other (a
// rename), a name holding two unrelated files is split, stale table entries are dropped, and
// hand-copied s-files (a SmID under two names of one side) are made unique.
//
// In a preview nothing is written: the tables live in memory only and a SmID made unique is
// computed without rewriting its s-file (the views of that file then read the new SmID).
#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "wsk_hash.h"
#include "wsk_err.h"
#include "wsk_nametable.h"
#include "wsk_smid.h"

class Wsk_file;
class Wsk_transaction;
class Wsk_workspace;
class Wsk_ws_file;

// The matcher's stopwatches (null until created; KEYSTOW_TIMING).
void wsk_renames_init_timing();
void wsk_renames_print_timing();
void wsk_renames_delete_timing();

class Wsk_renames {
public:
    enum Side { destination = 0, source = 1 };
    using Key = std::array<std::uint32_t, 4>;
    static Key key(const Wsk_smid &s) { return {s.words[0], s.words[1], s.words[2], s.words[3]}; }
    struct Key_hash {
        std::size_t operator()(const Key &k) const
        {
            return (std::size_t(k[0]) << 32 | k[1]) ^ (std::size_t(k[2]) << 32 | k[3]) * 0x9e3779b97f4a7c15u;
        }
    };

    explicit Wsk_renames(Wsk_transaction *t);
    ~Wsk_renames();
    Wsk_renames(const Wsk_renames &) = delete;
    Wsk_renames &operator=(const Wsk_renames &) = delete;

    // Reads both name tables into the index; an empty destination root switches the
    // transaction's rename detection off.
    Wsk_errp init();
    // Pairs the transaction's rename candidates and hands each back to it.
    Wsk_errp match_up_files(std::list<std::unique_ptr<Wsk_file>> &candidates);
    // Edits one side's table and the index; *ADDED (optional) tells whether a record was added.
    Wsk_errp add_entry(const char *name, const Wsk_smid &smid, int side, int *added = nullptr);
    Wsk_errp remove_entry(const char *name, const Wsk_smid &smid, int side);
    // Makes the duplicates met while reading unique (the first call only), then writes both
    // tables (a side whose original of a copied s-file is missing keeps its table as it was).
    Wsk_errp update_tables();
    // The view's root SmIDs, cached in the view; *EXISTS (optional) becomes 0 when the s-file
    // turns out not to exist. A zero-length s-file has none.
    Wsk_errp get_smidlist(Wsk_ws_file *view, int *exists = nullptr);

    Wsk_md_nametable *table(int side) const { return side == source ? src_nt_.get() : dst_nt_.get(); }
    bool dest_empty() const { return dest_empty_; }
    // The names SMID has on SIDE (null when the index has no entry).
    const std::vector<std::string> *names(const Wsk_smid &smid, int side) const;

    // --- the actions' side ---
    // After a create: the destination name joins the destination's table under each SmID of
    // the new s-file (the source view's when it has them).
    Wsk_errp update_rename_info_on_prop_from_new(Wsk_file *f);
    // Moves the destination's s-file, p-file and clear file of F to the source view's name
    // (directories made) and keeps the destination's table in step. Error 2051 when a target
    // exists.
    Wsk_errp rename_wsk_file(Wsk_file *f);

private:
    // A SmID's names on each side; its original name on a side (the one a copy is made unique
    // against) is one of them, by position, else (gone from them, or not yet among them)
    // kept aside in displaced_.
    struct Info {
        std::vector<std::string> names[2];
        std::int16_t original_at[2] = {-1, -1};
        bool missing[2] = {false, false};
        bool verified = false;
    };
    Wsk_workspace *side_ws(int side) const;
    void smidinfo_hash_insert(const Wsk_smid &smid, const char *name, int side);
    void smidinfo_hash_remove(const Wsk_smid &smid, const char *name, int side);
    void fill_index();
    // Reads the source's table, then the destination's (collecting the SmIDs met twice), and
    // indexes their records.
    Wsk_errp build_hash_table();
    Wsk_errp rebuild_hash_table(bool src, bool dst);
    Wsk_errp get_original_names_for_dups(int side);
    Wsk_errp verify_smidhash(std::list<std::unique_ptr<Wsk_file>> &candidates);
    Wsk_errp wsk_ws_file_verify_smidhash(Wsk_ws_file *view, int side);
    Wsk_errp verify_smidinfo(const Wsk_smid &smid, const char *src_name, const char *dst_name);
    Wsk_errp verify_name(const std::string &name, const Wsk_smid &smid, int side, const char *current);
    // Hands F back to the transaction under NAME, decided again.
    Wsk_errp add_matched_wsk_file(std::unique_ptr<Wsk_file> f, const std::string &name);
    // The per-SmID step of update_tables: K's duplicates made unique on both sides.
    Wsk_errp iterate_uniquify_duplicate_smids(const Key &k);
    Wsk_errp match_wsk_file(std::list<std::unique_ptr<Wsk_file>> &candidates,
                            std::list<std::unique_ptr<Wsk_file>>::iterator &cur);
    Wsk_errp match_ws_file(Wsk_ws_file *view, int side, std::unique_ptr<Wsk_ws_file> &partner);
    Wsk_errp uniquify_smid_in_ws(Wsk_ws_file *view, const Wsk_smid &smid, int side, Wsk_smid *made = nullptr);
    // Makes every source name of SMID but the original unique in the source, and the same name
    // in the destination when it has it there (both get the same new SmID).
    Wsk_errp uniquify_duplicate_smids_in_both(const Wsk_smid &smid);
    Wsk_errp update_rename_info_on_ib_create_ws(Wsk_file *f);
    void remove_file_in_dst_ws(const std::string &name);
    Wsk_errp uniquify_duplicate_smids(const Wsk_smid &smid, int side, int *changed);
    Wsk_errp copied_file_error(int side);
    bool original_missing(const Key &k, const Info &info, int side) const;
    void set_original(const Key &k, Info &info, int side, const std::string &name);
    std::string original(const Key &k, const Info &info, int side) const;

    Wsk_transaction *t_;
    std::unique_ptr<Wsk_md_nametable> src_nt_, dst_nt_;
    std::unordered_map<Key, Info, Key_hash> index_;  // never walked in order
    // The original names not among their SmID's names (by side, SmID), rare.
    std::map<std::pair<int, Key>, std::string> displaced_;
    std::map<Key, int> stale_[2];
    std::set<Key> uniquified_;
    std::set<Key> dups_;
    // Preview: SmIDs made unique in memory, by side and file name (old to new).
    std::map<std::string, std::map<Key, Key>> substituted_[2];
    // The directories of the s-files read while the index is verified (null otherwise).
    std::unique_ptr<Wsk_dirfd_cache> dirfds_;
    bool dest_empty_ = false;
    bool dups_done_ = false;
    bool original_missing_[2] = {false, false};
};
