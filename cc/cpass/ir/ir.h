// The front end's interface to OrrelIR: opening and closing a procedure, parameters,
// expression statements, branches, switches, loop records, and writing or handing over.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "orrel.h"
#include "trees.h"

namespace ir {

// A procedure taken out whole with the storage its IR points into, for another thread to
// translate; the front end goes on with other storage. GIVE_BACK empties the storage for
// the procedures after it.
struct Procedure_memory;
struct Procedure_handover {
    std::shared_ptr<Procedure_memory> memory;
    Procedure proc;
};
Procedure_handover take_procedure();
void give_back(Procedure_handover &h);

// Opens the procedure NAME; RESULT is the IR type of its result.
void ir_init(const char *name, int procno, const IrType &result, bool global, bool stret,
             const char *file, int line);
bool ir_infunc();
void ir_argument(int sym);
void ir_compile(ND1 *tree);  // one statement-level expression; the tree is consumed
// A jump to T when TREE holds, to F when it does not; a negative label falls through.
void ir_cbranch(ND1 *tree, int t, int f);
// CASES: {value, label}, the default first (label -1: none), then ascending values.
void ir_switch(ND1 *selector, const std::vector<std::pair<std::int64_t, int>> &cases);
void ir_bbeg(std::uint32_t regmask);
void ir_exit(int retlab);
// A for loop's record: its top label, position and the loop pragmas in force.
struct Loop_pragmas {
    int unroll = 0;
    bool pipeloop = false;
    int distance = 0;
    bool nomemdep = false;
};
void mark_loop(int label, const char *file, int line, const Loop_pragmas &pragmas);

extern int retlab;       // the return label of the procedure
extern int fvar;         // the symbol of the return-value variable (0: none)
// Appends the procedure's record to STREAM, or with quarn in process hands it over, after
// the -1I dump; the pools are released. A failed write is fatal.
void ir_write_file(FILE *stream, int opt_level);

}  // namespace ir
