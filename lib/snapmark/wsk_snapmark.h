// Snapmark files: for every s-file of a workspace (or of a plain directory tree) the delta
// that was current, identified by SmIDs so that exactly that state can be extracted later.
//
// Layout: "VERSION 1", a commented header naming the creator, the comment and the workspace
// path (the one header line that is neither empty nor begins with "#"), one entry group per
// file (wsk_sndata.h), and last "#CS=%016lx", a weighted sum of every byte before it.
//
// Writing: set_ws, set_name, write_header, add_to_list and/or write_data, close, write_cs,
// close. Reading: set_name, sum_file (to verify), read_header, set_nametable_hash,
// set_destination_dir, read until it yields null, close. The name "-" writes to standard
// output; the checksum line then sums the bytes written.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_workspace.h"

class Wsk_sndata;
using Wsk_sndatalist = std::vector<std::unique_ptr<Wsk_sndata>>;
// Root SmID (its four words) to the file's current name in the workspace.
using Wsk_snapmark_names = std::map<std::array<std::uint32_t, 4>, std::string>;

class Wsk_snapmark {
public:
    enum Flag : unsigned {
        quiet = 1,           // no per-file progress lines
        preview = 2,         // writing operations succeed without writing
        allow_nonempty = 4,  // the destination may hold files
        exact = 8,           // extraction rebuilds each s-file
        on_leaf_line = 16,   // the line last read is a "#leaf=" line
        on_sdata_line = 32,  // the line last read is a "#sdata=" line
    };

    Wsk_snapmark() = default;
    Wsk_snapmark(const Wsk_snapmark &) = delete;
    Wsk_snapmark &operator=(const Wsk_snapmark &) = delete;
    // The stream is not closed here: call close.
    ~Wsk_snapmark();

    // The absolute form of NAME ("snapmark.out" when null); "-" is kept as it is.
    void set_name(const char *name);
    void set_ws(std::unique_ptr<Wsk_workspace> ws) { workspace_ = std::move(ws); }
    void set_nametable_hash(std::unique_ptr<Wsk_snapmark_names> names) { names_ = std::move(names); }
    // Keeps DIR ("." when null); creates a missing one with its parents; errors 5003, 5004,
    // 1035, 5005 (not empty, unless allow_nonempty).
    Wsk_errp set_destination_dir(const char *dir);
    bool under_sccs() const { return false; }

    // One s-file (SFILE given; NAME or its clear-file name relative to the workspace is the
    // entry's name), or every s-file below the directory NAME.
    Wsk_errp add_to_list(const char *name, const char *sfile);
    Wsk_errp write_header(const std::vector<std::string> *comment);
    // A new entry group generated from the entry's s-file; error 5006 without a stream.
    Wsk_errp write(const Wsk_sndata &entry);
    // The entry group as it was read; error 5006 without a stream, nothing under preview.
    Wsk_errp write_data(const Wsk_sndata &entry);
    Wsk_errp close();

    Wsk_errp read_header();
    // The next entry into ENTRY (replacing what it held), null at the end.
    Wsk_errp read(std::unique_ptr<Wsk_sndata> &entry);
    // The next significant line (comments and empty lines skipped, "#sdata=" and "#leaf="
    // lines marked), null at the end of the file.
    const char *getline();
    Wsk_errp check_version();
    // The checksum of the file; *STORED the value of its "#CS=" line or -1.
    Wsk_errp sum_file(long *stored, long *sum);
    Wsk_errp write_cs();

    const std::string &name() const { return name_; }
    Wsk_workspace *ws() const { return workspace_.get(); }
    const Wsk_snapmark_names *names() const { return names_.get(); }
    const std::string &destination() const { return destination_; }
    const char *line() const { return line_; }
    bool is(Flag f) const { return flags_ & f; }
    void set_flag(Flag f, bool on = true) { flags_ = on ? (flags_ | f) : (flags_ & ~f); }
    unsigned option_flags() const { return flags_ & (quiet | preview | allow_nonempty | exact); }
    int count = 0;

private:
    // Writes TEXT; a failure of a COPIED_ENTRY is error 5000.
    Wsk_errp put(const std::string &text, bool copied_entry);
    // Error 5006: a write before the file was opened.
    Wsk_errp unopened() const;
    bool to_stdout() const { return name_ == "-"; }
    Wsk_errp read_whole_file(std::string &bytes);

    std::string name_;
    std::FILE *stream_ = nullptr;
    std::unique_ptr<Wsk_workspace> workspace_;
    std::string destination_;
    std::unique_ptr<Wsk_snapmark_names> names_;
    Wsk_sndatalist entries_;  // of a plain directory, to refuse duplicate root SmIDs
    char line_[1024] = {};
    unsigned flags_ = 0;
    std::string written_;  // what went to standard output, for its checksum
};

// Every root SmID of WS's name table to the first name recorded for it (empty for a directory
// that is no workspace).
Wsk_errp wsk_snapmark_name_map(Wsk_workspace *ws, std::unique_ptr<Wsk_snapmark_names> &out);

// The checksum of the first LENGTH bytes of BYTES: each byte times ((position + 1) mod 8) + 3,
// folded to 16 bits after every 65,536 bytes and at the end.
long wsk_snapmark_sum(const std::string &bytes, std::size_t length);
// The checksum of a snapshot file's BYTES before its checksum line, the final line when it
// begins with "#CS=" (without one: of every byte). *STORED is the line's hexadecimal value,
// or -1 without one. A file of the earlier writers, whose sum ended at a first "#CS=" anywhere,
// gets that sum when it is the stored one.
long wsk_snapmark_checksum(const std::string &bytes, long *stored);
