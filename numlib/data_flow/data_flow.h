// Records of the dataflow task-graph generator and its entry points.
//
// Template records (kinds, levels, tasks, dependencies) are arrays of 32-bit ints; records that
// hold pointers are natural structs. The task-graph descriptor is 13 pointer-sized words:
// 0 nqueue, 1..10 queue heads, 11 operand table, 12 noperand.
#ifndef NUMLIB_DATA_FLOW_H
#define NUMLIB_DATA_FLOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DAG_KIND_WORDS = 4,    // kind, lastlevel, childlevel, queue
    DAG_LEVEL_WORDS = 5,   // mode, firstdep, lastdep, firsttask, lasttask
    DAG_SLOT_WORDS = 8,    // op, role, rowstart, colstart, rowend, colend, userword, type
    DAG_TASK_SLOTS = 11,
    DAG_TASK_WORDS = 89,   // 11 slots, then the kind index
    DAG_DEP_WORDS = 18,
    DAG_MAX_BLOCKS = 10,
    DAG_MAX_QUEUES = 10,
    DAG_DESC_WORDS = 13,
    DAG_POOL_BLOCK = 100000
};

typedef struct sizenode {
    int rows;
    int cols;
    struct sizenode *next;
} sizenode;

typedef struct dagoperand {
    int id;
    int word1;
    int word2;
    int rowblock;
    int colblock;
    sizenode *sizes;
    int rowbase;
    int colbase;
} dagoperand;

typedef struct dagslot {
    int op;
    int role;
    int rowstart;
    int colstart;
    int rowend;
    int colend;
    int userword;
    int type;
} dagslot;

struct finalnode;

typedef struct dagnode {
    dagslot slot[DAG_TASK_SLOTS];
    sizenode *sizeref[DAG_MAX_BLOCKS];
    int seqno;
    int task;
    int npred;
    struct dagnode **pred;
    struct dagnode *prevlevel;
    struct finalnode *newnode;
    struct dagnode *next;
} dagnode;

typedef struct finalnode {
    int state;
    int aux;
    int row[DAG_MAX_BLOCKS];
    int col[DAG_MAX_BLOCKS];
    sizenode *sizeref[DAG_MAX_BLOCKS];
    int task;
    int npred;
    struct finalnode **pred;
    int level;
    struct finalnode *entry;
    struct finalnode *next;
    int uncollected;
} finalnode;

typedef void (*dag_childsizes_fn)(finalnode *node, dagoperand *operands, int level);

// Memory pool and size lists.
void *___kerlib_allocate_memory(int size);
void ___kerlib_free_memory(void);
sizenode *___kerlib_addsize(dagoperand *operand, int rows, int cols);
void ___kerlib_freefinaldag_(dagoperand *operands, int *noperand);
void ___kerlib_printdag(finalnode *node);
void ___kerlib_printpartialdag(dagnode *node);

// Partial graph of one level.
dagnode *___kerlib_generatepartialdag(const int *tasks, int firsttask, int lasttask,
                                      const int *deps, int firstdep, int lastdep,
                                      const int *kinds, dagoperand *operands);
dagnode *___kerlib_sortdag(dagnode *list, const int *kinds, const int *tasks);
int ___kerlib_nodepresent(dagnode *node, dagnode *list);
void ___kerlib_copydagnode(dagnode *dst, dagnode *src);
void ___kerlib_freedag(dagnode *list);

// Expansion and driver. The driver returns 0, or non-zero when task nodes could never run
// (the descriptor then holds no queue).
int ___kerlib_generatedag(dagoperand *operands, const int *kinds, const int *tasks,
                          const int *deps, const int *levels, int nlevels, intptr_t *desc,
                          dag_childsizes_fn childsizes);
finalnode *___kerlib_generatefulldag(dagnode *list, const int *tasks, const int *kinds,
                                     dagoperand *operands, const int *levels, const int *deps,
                                     finalnode *entry, intptr_t *desc, finalnode **tails,
                                     dag_childsizes_fn childsizes);
void ___kerlib_createfinalnode(finalnode *node, dagnode *from, dagnode *extra);

// The complex LU template.
void ___kerlib_generatedagcgetrf_(int m, int n, int m4, int m8, int n8, int m10, intptr_t *desc);
void ___kerlib_setcgetrfchildsizes(finalnode *node, dagoperand *operands, int level);

#ifdef __cplusplus
}
#endif

#endif
