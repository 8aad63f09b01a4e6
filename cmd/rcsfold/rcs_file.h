// The administrative part of an RCS file as rcsfold needs it: the revisions with their
// dates, authors, branches and logs, and the order in which they are checked in as deltas.
#pragma once
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct Rcs_revision {
    std::string revision;  // as written, such as 1.3 or 1.2.1.1
    std::string date;      // SCCS form "YY/MM/DD hh:mm:ss"
    std::tm time{};        // broken-down, made later than the predecessor's by rcs_order
    std::string author;
    std::vector<std::string> branches;  // start revisions of the branches off this one
    std::string next;                   // older on the trunk, newer on a branch
    std::string log;
    std::string sid;                    // the SCCS SID it became
    Rcs_revision *predecessor = nullptr;
    bool on_branch = false;
    bool branch_start = false;  // first revision of its branch
};

struct Rcs_file {
    std::string head;
    std::map<std::string, Rcs_revision> revisions;
    Rcs_revision *find(const std::string &rev)
    {
        auto it = revisions.find(rev);
        return it == revisions.end() ? nullptr : &it->second;
    }
};

enum class Rcs_parse_result { ok, empty, corrupt };

// Reads the administrative part, the delta table and the logs of STREAM; NAME names the
// file in messages, which go to REPORT with COUNTED telling whether the run counts them as
// errors. `empty` for a file without head revision.
Rcs_parse_result rcs_parse(std::FILE *stream, const char *name, Rcs_file &out,
                           const std::function<void(const std::string &, bool counted)> &report);

// Links predecessors from the head along the trunk and every branch, makes each revision
// later than its predecessor and returns the linked revisions sorted by time, then by
// revision string. A name that cannot be found is reported (counted) and leaves OK false.
std::vector<Rcs_revision *> rcs_order(Rcs_file &file, const std::function<void(const std::string &)> &report,
                                      bool &ok);

// "YY.MM.DD.hh.mm.ss" or "YYYY.MM.DD.hh.mm.ss" into REV's date and time; false when malformed
// or not a real moment an s-file can hold (years 1969 to 2068).
bool rcs_set_date(Rcs_revision &rev, const std::string &rcs_date);
