// Growth of the tables that share a table descriptor (type, symbol and pragma name tables).
#include <cstdlib>
#include <cstring>

#include "cpass_msgs.h"
#include "err.h"
#include "types.h"

// Doubles the capacity at least once and until it reaches WANTED, so 500 entries with 501 wanted
// become 1000. The entries may move, so pointers and references into the table must be taken
// again. Returns the old capacity.
int td_enlarge(Table_desc *table, int wanted)
{
    int old = table->capacity;
    int capacity = old > 0 ? old : 1;
    do
        capacity *= 2;
    while (capacity < wanted);
    std::size_t bytes = static_cast<std::size_t>(capacity) * table->elsize;
    void *storage;
    if (table->flags & TD_HEAP) {
        storage = std::realloc(table->storage, bytes);
    } else {
        // The first storage is not from the heap, so realloc cannot take it; it is copied once and
        // TD_HEAP is set.
        storage = std::malloc(bytes);
        if (storage)
            std::memcpy(storage, table->storage, static_cast<std::size_t>(old) * table->elsize);
    }
    if (!storage)
        ac_cerr(E_CANT_GET_MORE_ROOM_FOR, table->name);
    table->storage = storage;
    table->flags |= TD_HEAP;
    table->capacity = capacity;
    if (table->flags & TD_ZERO)
        std::memset(static_cast<char *>(storage) + static_cast<std::size_t>(old) * table->elsize, 0,
                    static_cast<std::size_t>(capacity - old) * table->elsize);
    return old;
}
