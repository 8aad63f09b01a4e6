// The flow model of a program unit: its reference records turned into flow nodes joined by
// edges, each node holding its statements in source order, the parameters' objects and the
// call graph.
#pragma once
#include <map>
#include <vector>

#include "anobj.h"
#include "lncond.h"
#include "lnrecord.h"
#include "types.h"

// What a statement's source or target, or a dereference record's base, designates.
enum Link_kind { LK_NONE = 0, LK_OBJECT = 2, LK_DEREF = 3, LK_CALL = 4, LK_SYMBOL = 5 };
struct Link {
    int kind = LK_NONE;
    int index = 0;  // object, dereference record, call statement or symbol
    bool operator==(const Link &o) const { return kind == o.kind && index == o.index; }
};

// Statement kinds and classes.
constexpr int SK_VALUE = 0, SK_ASSIGN = 1, SK_READ = 2, SK_CALL = 3;
constexpr int SA_OBJECT = 2, SA_POINTER = 3, SA_RETURN = 5;
// Statement flags.
constexpr unsigned ST_POINTER = 0x1, ST_EVALUABLE = 0x2, ST_INDIRECT = 0x4, ST_REPEATED = 0x8,
                   ST_ARITH = 0x10, ST_ARGUMENT = 0x20, ST_FREED_ARG = 0x40, ST_ANALYSABLE = 0x80,
                   ST_VALUE_READ = 0x100, ST_NULL = 0x200;  // ST_NULL: stores the null constant
// Callee annotations (the symbol's second annotation byte).
constexpr int CA_NORETURN = 1, CA_DEALLOC = 2, CA_NEWMEM = 3, CA_ALLOC = 4, CA_REALLOC = 5;

struct Stmt {
    int kind = SK_VALUE;
    int cls = 0;
    int form = 0;       // the value's source kind: 2 object, 3 through a pointer, 4 call result
    int depth = 0;      // 0 plain, 1 operand of && or ||, 3 operand of ?:
    unsigned flags = 0;
    int annotation = 0; // calls
    int record = 0;
    int end_record = 0; // arguments
    Type type = 0;
    Link source;
    Link target;
    std::vector<int> args;  // calls: the argument statements in order
    Obj result = 0;         // calls: the object the result designates (0 none)
    int result_type = 0;    // value type of the result (1 fresh memory, 8 an address)
};

struct Deref {
    Link base;
    unsigned flags = 0;  // DF_*
    int record = 0;
    long first = 0, last = 0;
};

// Descriptor flags.
constexpr unsigned DF_READ = 0x1, DF_DEREF = 0x2, DF_ADDRESS = 0x4, DF_MEMBER = 0x8,
                   DF_EVALUABLE = 0x10, DF_NULL = 0x20, DF_ARG = 0x40;
// Descriptor kinds.
constexpr int DK_PLAIN = 0, DK_NAMED = 1, DK_OBJECT = 2, DK_DEREF = 3, DK_CALL = 4;

struct Desc {
    int record = 0;
    int kind = DK_PLAIN;
    unsigned flags = 0;
    long first = 0, last = 0;
    Type type = 0;
    int read_stmt = -1;
    Link target;  // DK_NAMED: the symbol
};

// Node flags.
constexpr unsigned NF_REACHABLE = 0x1, NF_PENDING = 0x2, NF_STATEMENTS = 0x4, NF_DECIDABLE = 0x8,
                   NF_KEPT_EMPTY = 0x10, NF_NOT_REACHED = 0x20;

// A setting an object has at the start of the unit (parameters, initialisers, objects
// entering the unit).
constexpr unsigned SR_INIT_DCL = 0x1;
struct Entry_set {
    Obj obj = 0;
    int code = 0;
    Type type = 0;
    unsigned flags = 0;
};

struct Flow_node {
    int block = 0;
    int first_rec = 0, last_rec = 0;
    long label = 0;
    unsigned flags = 0;
    std::vector<int> succ, pred;  // edges
    std::vector<int> stmts;       // statements in source order
    std::vector<Entry_set> entry; // the unit's first node only
    Cond_ptr cond;                // levels 3 and 4: the condition of the branch it ends with
    bool removed = false;
};

struct Edge {
    long label = 0;  // 0: the target is given
    int target = -1;
    int source = -1;
    Cond_ptr cond;   // levels 3 and 4: what holds along it (none: nothing known)
};

// Unit flags.
constexpr unsigned UF_IN_ANALYSIS = 0x1, UF_COMPLETE = 0x2, UF_BUILT = 0x4, UF_VISITED = 0x8,
                   UF_CONST_VISITED = 0x10, UF_INCOMPLETE = 0x20, UF_BY_POINTER = 0x40,
                   UF_POINTER_EFFECTS = 0x80;

struct Flow_unit {
    int sym = 0;
    unsigned flags = 0;
    std::vector<Obj> params;
    std::vector<int> callers;  // unit symbols
    std::vector<int> callees;  // unit symbols, in the order their calls are met
    std::vector<Flow_node> nodes;
    std::vector<int> order;    // node list: the first node, ..., the end node
    std::vector<Edge> edges;
    std::vector<Stmt> stmts;
    std::vector<Deref> derefs;
    std::map<int, int> block_end;  // block id -> the record that closes it
    int first_node() const { return order.front(); }
    int end_node() const { return order.back(); }
};

// A pointer or array type.
bool pointer_like(Type t);

// Every unit met, by symbol.
std::map<int, Flow_unit> &flow_units();
// The record of unit SYM, made when missing.
Flow_unit &flow_unit(int sym);
// Builds the flow model of unit SYM (once).
Flow_unit &build_unit(int sym);
// The same from RECORDS in place of the unit's loaded records.
Flow_unit &build_unit_from(int sym, std::vector<Ref> records);
void flow_reset();
