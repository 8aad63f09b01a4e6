// Pooled allocator of fixed-size records. Each pooled class keeps one heap, made on its
// first allocation; its operator new/delete go through wsk_heap_new/wsk_heap_delete.
// Records come from blocks of records_per_block; a freed record is reused first (last
// freed, first reused). With KEYSTOW_NO_HEAP set when a heap is made, that heap hands
// every request to the global operator new/delete instead.
#pragma once
#include <cstddef>

class Wsk_heap {
public:
    Wsk_heap(int record_size, int records_per_block);
    Wsk_heap(const Wsk_heap &) = delete;
    Wsk_heap &operator=(const Wsk_heap &) = delete;
    ~Wsk_heap();  // frees every block

    void *allocate();
    void deallocate(void *record);

    int record_size() const { return record_size_; }
    int records_per_block() const { return per_block_; }
    int live_count() const { return live_; }
    bool pool_off() const { return flags_ & pool_off_flag; }

private:
    static constexpr unsigned pool_off_flag = 1;
    void new_block();

    void *blocks_ = nullptr;      // newest block; each block's first word links to the previous
    char *next_slot_ = nullptr;   // next record of the current block never handed out
    int per_block_;
    int used_in_block_ = 0;
    int record_size_;
    void *free_list_ = nullptr;   // given-back records; each one's first word links to the next
    unsigned flags_ = 0;
    int live_ = 0;
    std::size_t stride_;          // record_size_ rounded up for alignment and the free link
};

// A record of SIZE bytes from the class heap *HEAP, which is made with SIZE and
// RECORDS_PER_BLOCK when it does not exist yet. A SIZE other than the heap's record size
// prints utility message 23 on standard error and aborts.
void *wsk_heap_new(Wsk_heap **heap, std::size_t size, int records_per_block);
// Gives RECORD back to HEAP (nothing when HEAP is null).
void wsk_heap_delete(Wsk_heap *heap, void *record);

// Base giving class T pooled operator new/delete from one heap of its own, made on the
// first allocation. A class derived from T with another size aborts on allocation.
template <class T, int RecordsPerBlock>
class Wsk_pooled {
public:
    static void *operator new(std::size_t size) { return wsk_heap_new(&heap_, size, RecordsPerBlock); }
    static void operator delete(void *p) { wsk_heap_delete(heap_, p); }
    static Wsk_heap *heap() { return heap_; }
    // Destroys the class heap; records still handed out are abandoned.
    static void delete_heap()
    {
        delete heap_;
        heap_ = nullptr;
    }

private:
    static inline Wsk_heap *heap_ = nullptr;
};
