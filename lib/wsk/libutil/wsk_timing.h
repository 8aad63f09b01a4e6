// Stopwatches: total time and count of completed runs of an operation.
#pragma once

class Wsk_timing {
public:
    explicit Wsk_timing(const char *label);  // the label is not copied

    void start();
    void cont();
    void suspend();
    void stop();
    void add_to_total();  // adds the time since the start; the watch stops running
    void print();         // "%-40s %4d sec %06d usec, count = %5d\n" on standard output

    long total_sec() const { return total_sec_; }
    long total_usec() const { return total_usec_; }
    int count() const { return count_; }
    bool running() const { return flags_ & running_bit; }
    bool suspended() const { return flags_ & suspended_bit; }
    const char *label() const { return label_; }

private:
    enum { running_bit = 1, suspended_bit = 2 };
    void warn(int msg) const;

    long start_sec_ = 0, start_usec_ = 0;
    long total_sec_ = 0, total_usec_ = 0;
    int count_ = 0;
    int flags_ = 0;
    const char *label_;
};

// Null-safe forms: a stopwatch that was never created does nothing.
inline void wsk_timing_start(Wsk_timing *t) { if (t) t->start(); }
inline void wsk_timing_cont(Wsk_timing *t) { if (t) t->cont(); }
inline void wsk_timing_suspend(Wsk_timing *t) { if (t) t->suspend(); }
inline void wsk_timing_stop(Wsk_timing *t) { if (t) t->stop(); }
inline void wsk_timing_print(Wsk_timing *t) { if (t) t->print(); }

// Runs a stopwatch (when it exists) for the life of the scope.
class Wsk_timed {
public:
    explicit Wsk_timed(Wsk_timing *t) : t_(t) { wsk_timing_start(t_); }
    ~Wsk_timed() { wsk_timing_stop(t_); }
    Wsk_timed(const Wsk_timed &) = delete;
    Wsk_timed &operator=(const Wsk_timed &) = delete;

private:
    Wsk_timing *t_;
};

// The module stopwatches, null until their init function runs (the transaction creates them
// when KEYSTOW_TIMING is set). The print functions print only stopwatches that exist.
void wsk_copy_init_timing();
void wsk_copy_print_timing();
Wsk_timing *wsk_copy_timing();
void wsk_rddir_init_timing();
void wsk_rddir_print_timing();
Wsk_timing *wsk_rddir_timing();  // building a Wsk_dir_hash
void wsk_exec_init_timing();
void wsk_exec_print_timing();
Wsk_timing *wsk_exec_timing();   // wsk_execute_cmd_bg
void wsk_malloc_init_timing();
void wsk_malloc_print_timing();  // both allocation stopwatches
