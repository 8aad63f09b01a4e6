// The name table of a workspace: the metadata file "nametable" with one line per s-file,
//     "<name> <w0> <w1> <w2> <w3>\n"
// (the clear-file name below the root, which holds no blank, and the root delta's SmID in
// lower-case hexadecimal), and its edit log "nametable_editlog" of lines
//     "<name> <w0> <w1> <w2> <w3> <edit>"    (edit 1 added, 2 removed)
// that the edits made under the command's write lock are appended to; the log is folded in and
// removed by the next full write. A missing or damaged table is rebuilt by scanning the s-files
// of the workspace. Two s-files with the same root SmID make the table unreadable (2088) and
// unwritable (2090) until "workspace updatenames" has made them unique.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_hash.h"
#include "wsk_heap.h"
#include "wsk_list.h"
#include "wsk_metadata.h"
#include "wsk_path.h"
#include "wsk_smid.h"

class Wsk_transaction;
class Wsk_workspace;

// One record: a name and a root SmID.
class Wsk_nt : public Wsk_pooled<Wsk_nt, 400> {
public:
    enum Edit { no_change = 0, add = 1, remove = 2, undefined = 3 };
    Wsk_nt() = default;
    // Takes SMID; copies NAME (the record owns it).
    Wsk_nt(const char *name, Wsk_smid *smid);
    ~Wsk_nt();
    Wsk_nt(const Wsk_nt &) = delete;
    Wsk_nt &operator=(const Wsk_nt &) = delete;

    // The table line without its newline; error 2045 naming FILENAME (or "unknown").
    Wsk_errp print(FILE *stream, const char *filename) const;
    void print(char *buf) const;
    Wsk_errp print_with_edit(FILE *stream, const char *filename) const;
    void print_with_edit(char *buf) const;
    // "%s %lx %lx %lx %lx": true on exactly 5 fields (edit state 0); with edit, 6 fields.
    bool scan(const char *text);
    bool scan(FILE *stream);
    bool scan_with_edit(const char *text);
    bool scan_with_edit(FILE *stream);
    std::unique_ptr<Wsk_nt> copy() const;
    int compare(const Wsk_nt *other) const;
    // "Name: %s\n", "Edit: %s\n", "Delete_Name: %s\n" on standard output.
    void print() const;

    const char *name() const { return name_; }
    // Points the record at NAME without owning it (NAME must outlive the record).
    void set_borrowed_name(const char *name);
    void set_name(const char *name);
    Wsk_smid *smid() const { return smid_; }
    void set_smid(Wsk_smid *smid);
    int edit() const { return flags_ & 3; }
    void set_edit(int e) { flags_ = (flags_ & ~3u) | (unsigned(e) & 3); }
    bool owns_name() const { return flags_ & 4; }

private:
    bool scan_fields(const char *text, bool with_edit);
    const char *name_ = nullptr;
    Wsk_smid *smid_ = nullptr;
    unsigned flags_ = 0;  // bits 0-1 edit state, bit 2 owns the name
};

// Destroys the pool of records.
void wsk_nt_delete_heap();

// Record equality and hash.
int wsk_nt_equal(const Wsk_nt *a, const Wsk_nt *b);
int wsk_nt_hash(const Wsk_nt *nt);

class Wsk_ntlist : public Wsk_list {
public:
    Wsk_list *new_list() const override { return new Wsk_ntlist; }
    void *create_data() const override { return new Wsk_nt; }
    void *copy_data(const void *d) const override;
    void delete_data(void *d) const override { delete static_cast<Wsk_nt *>(d); }
    void print_data(const void *d) const override;
    int compare_datas(const void *a, const void *b) const override;
    static Wsk_nt *item(const Wsk_listelem *e) { return static_cast<Wsk_nt *>(e->data); }
};

// Records to list elements; owns neither.
class Wsk_nt_hash : public Wsk_hash {
public:
    Wsk_nt_hash() : Wsk_hash(nullptr, 50) {}
    ~Wsk_nt_hash() override { delete_hash(); }
    int keys_equal(const void *a, const void *b) const override;
    int key_hash(const void *key) const override;
    void key_delete(void *) const override {}
    void value_delete(void *) const override {}
    Wsk_listelem *lookup(const Wsk_nt *key) const { return static_cast<Wsk_listelem *>(Wsk_hash::lookup(key)); }
};

// The edit log. Lines are appended (no search for equal lines) and forced to disk every tenth.
class Wsk_md_nt_editlog : public Wsk_metadata {
public:
    Wsk_md_nt_editlog(Wsk_workspace *ws, const char *md_dir);
    // A new Wsk_nt from "<name> <smid> <edit>" (an edit other than 0, 1, 2 is stored as 0);
    // error 2056.
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;
    // Every line after the version line is a record: a name may hold "#" or end in "\\".
    Wsk_errp get_contents(Wsk_list *list) override;
    // "w...": creates the file with 0666 less the saved mask (a log left by an earlier command
    // is kept and appended to), then writes through the stream. "a...": error 1025.
    Wsk_errp open(const char *mode);
    Wsk_errp add_line(const char *line) override;
    Wsk_errp add_rec(const Wsk_nt *rec);

private:
    int lines_ = 0;
};

// Hooks through which the table talks to a transaction (installed by the transaction engine).
struct Wsk_nt_trans_hooks {
    // True when T is creating WS as its child now (its table is then not scanned).
    bool (*creating_child)(Wsk_transaction *t, Wsk_workspace *ws) = nullptr;
    // 1 when WS is T's parent, 2 its child, 0 otherwise.
    int (*role)(Wsk_transaction *t, Wsk_workspace *ws) = nullptr;
    // Prints TEXT through the transaction.
    void (*print)(Wsk_transaction *t, const char *text) = nullptr;
    // True when T only previews: a table it reads or rebuilds stays in memory.
    bool (*preview)(Wsk_transaction *t) = nullptr;
};
void wsk_nametable_set_trans_hooks(const Wsk_nt_trans_hooks &hooks);

class Wsk_md_nametable : public Wsk_metadata {
public:
    Wsk_md_nametable(Wsk_workspace *ws, const char *md_dir);
    ~Wsk_md_nametable() override;

    // Loads the table with the edit log folded in; rebuilds (and writes) a missing or damaged
    // one. DUPS (optional) collects SmIDs met twice by a rebuild.
    Wsk_errp read_table(Wsk_transaction *t, Wsk_smid_int_hash *dups);
    // The table as on disk (with its edit log), duplicates allowed; never rebuilds or writes.
    // read_whole() then tells whether a table file was there and read without damage.
    Wsk_errp read_existing_table_with_dups();
    bool read_whole() const { return read_whole_; }
    Wsk_errp rebuild_table(Wsk_transaction *t, Wsk_smid_int_hash *dups, int *found_dups);
    Wsk_errp write_table();
    Wsk_errp update_table();
    void clear_data();

    // OUT (optional) receives the stored copy, or null when an equal record was there.
    Wsk_errp add_record(const Wsk_nt *rec, Wsk_nt **out = nullptr);
    Wsk_errp remove_record(Wsk_nt *rec);
    int record_exists(const Wsk_nt *rec) const;

    void editlog_enable() { editlog_enabled_ = true; }
    void editlog_disable() { editlog_enabled_ = false; }
    bool editlog_enabled() const;
    // For signal handlers: removes the temporary file being written, closes the edit log.
    void cleanup_on_intr();

    Wsk_ntlist *records() { return &records_; }
    Wsk_md_nt_editlog *editlog() { return editlog_.get(); }
    bool writable() const { return writable_; }
    bool write_pending() const { return write_pending_; }
    bool rebuilt() const { return rebuilt_; }
    void set_rebuilt(bool on) { rebuilt_ = on; }

private:
    enum class Read { ok, missing, damaged };
    // A preview's table is never written (nor locked).
    void keep_in_memory_for(Wsk_transaction *t);
    Wsk_errp read_into_memory(Read *state);
    Wsk_errp build_from_memory(std::vector<std::unique_ptr<Wsk_nt>> &edits, Read *state);
    Wsk_errp read_edits(std::vector<std::unique_ptr<Wsk_nt>> &edits);
    Wsk_errp is_a_duplicate_smid(const Wsk_nt *rec, Wsk_smid_str_hash &seen, bool reading) const;
    void append_record(std::unique_ptr<Wsk_nt> rec);

    std::unique_ptr<Wsk_md_nt_editlog> editlog_;
    bool writable_ = false;
    bool write_pending_ = false;
    bool check_dups_ = true;
    bool editlog_enabled_ = true;
    std::string tmpname_;
    std::vector<char> buffer_;
    Wsk_nt_hash index_;
    Wsk_ntlist records_;
    bool rebuilt_ = false;
    bool read_whole_ = false;
    std::vector<std::unique_ptr<Wsk_smid>> dup_keys_;  // keys entered into a caller's dups table
};

// The scan of a rebuild: appends a record for every root of every s-file of WS to LIST and
// INDEX; *FOUND_DUPS tells whether a root SmID was met twice (copies entered into DUPS when
// given, owned by KEYS). Names holding white space are skipped with warning 2604.
Wsk_errp find_sfiles_in_ws(Wsk_workspace *ws, Wsk_ntlist *list, Wsk_nt_hash *index, Wsk_smid_int_hash *dups,
                           int *found_dups, std::vector<std::unique_ptr<Wsk_smid>> *keys = nullptr);
