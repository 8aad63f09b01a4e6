// The records that the analysis's messages name (positions, call stacks, objects) and the
// posting of each message family with its arguments.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "anobj.h"
#include "msgbuf.h"

// A check, use, set or allocation record as the e and u letters read it.
class An_msg_rec : public Msg_object {
public:
    std::vector<std::pair<int, int>> frames;  // (unit, record): the record's own, then its origins
    Obj obj = 0;
    bool has_obj = false;
    Type used_type = 0;

    Lint_coord coord() const override;
    std::string name() const override;
    std::string call_stack() const override;
    int type() const override { return used_type; }
    std::string object_text() const override;
    Lint_coord object_coord() const override;
};

// A record at RECORD of UNIT about OBJ (none: 0 with HAS_OBJ false), reached through the
// summary set record ORIGIN (-1 none).
An_msg_rec msg_rec_at(int unit, int record, Obj obj, bool has_obj, int origin);
// A use at RECORD of UNIT standing for the callee's pending use CHAIN (-1 none).
An_msg_rec msg_use_at(int unit, int record, Obj obj, bool has_obj, int chain);
// Set record N as a record of the messages; the second form holds none for N < 0, and
// `rec_or_null` gives the record to pass or null.
An_msg_rec msg_set_rec(int n);
std::optional<An_msg_rec> msg_set_rec_if(int n);
inline const An_msg_rec *rec_or_null(const std::optional<An_msg_rec> &r) { return r ? &*r : nullptr; }
// Allocated memory O positioned at its allocating call.
An_msg_rec msg_alloc_rec(Obj o);

// Reads and uses of pointers (840-909): the use, the origin of the value (or null).
void post_pointer(int number, const An_msg_rec &use, const An_msg_rec *origin);
// References to and uses of deallocated memory (822-831).
void post_dealloc_use(int number, const An_msg_rec &use, const An_msg_rec *dealloc,
                      const An_msg_rec *alloc);
// Writes through a pointer (954-975): the check record, the object's use record, the origin.
void post_write(int number, const An_msg_rec &check, const An_msg_rec &use, const An_msg_rec *origin);
// A write to deallocated memory (948/951).
void post_write_dealloc(int number, const An_msg_rec &check, const An_msg_rec *dealloc,
                        const An_msg_rec *callee_set);
// A write to constant data (921/924) and the returned address of a local (852/855).
void post_const(int number, const An_msg_rec &check);
void post_return(int number, const An_msg_rec &check, const An_msg_rec &use, const An_msg_rec *origin);
// Use before set (933/936) and a value used as another type than it was set with (939/942).
void post_uninit(int number, const An_msg_rec &use);
void post_value_type(int number, const An_msg_rec &use, const An_msg_rec &origin);
// Deallocations: twice (816/819), of a variable, NULL, uninitialised or questionable (834-897),
// of a bad argument (815).
void post_double_free(int number, const An_msg_rec &check, const An_msg_rec &earlier,
                      const An_msg_rec *alloc);
void post_bad_free(int number, const An_msg_rec &check, const An_msg_rec &use, const An_msg_rec *origin);
void post_no_mem(const An_msg_rec &check);
// The end of a unit: a value never used (912), reset (915), content never used (978), memory
// not deallocated (927).
void post_never_used(const An_msg_rec &set);
void post_reset(const An_msg_rec &old_set, const An_msg_rec &check);
void post_content_unused(const An_msg_rec &set);
void post_not_freed(const An_msg_rec &alloc_set);
