#include "back_end.h"

#include <condition_variable>
#include <iterator>
#include <mutex>
#include <vector>

#include "deep_stack.h"
#include "ysupport.h"

namespace {
constexpr int MAX_PROCEDURES = 4;         // procedures waiting for quarn or being translated
constexpr std::size_t MAX_WORK = 1 << 16;  // pieces of work waiting for quarn
constexpr std::size_t BATCH = 256;         // pieces of work the front end gathers before it hands them over
constexpr int HAND_OVER = 2;               // procedures it gathers before it hands them over

struct Work {
    std::function<void()> run;
    bool procedure;
};

struct Queue {
    std::mutex lock;
    std::condition_variable posted;  // to quarn: work, or the end
    std::condition_variable done;    // to the front end: room, or all done
    std::condition_variable parked;  // to quarn: the front end waits for good
    std::vector<Work> work;          // handed over, not yet taken by quarn
    std::vector<Work> gathered;      // the front end's alone, not yet handed over
    int gathered_procedures = 0;
    int procedures = 0;              // handed over and not yet translated
    bool busy = false;               // quarn runs work it took
    bool quarn_waits = false;
    bool front_waits = false;
    bool stopping = false;
    bool failing = false;            // quarn ends the run
    bool front_parked = false;
    bool running = false;
    pthread_t thread{};
};

// Never destroyed: a thread may still wait on it while exit runs.
Queue &queue()
{
    static Queue *q = new Queue;
    return *q;
}

thread_local bool is_back_end = false;

void serve(void *)
{
    is_back_end = true;
    Queue &q = queue();
    std::vector<Work> taken;
    std::unique_lock<std::mutex> hold(q.lock);
    for (;;) {
        q.quarn_waits = true;
        q.posted.wait(hold, [&] { return !q.work.empty() || q.stopping; });
        q.quarn_waits = false;
        if (q.work.empty())
            return;
        taken.swap(q.work);
        q.busy = true;
        hold.unlock();
        for (Work &w : taken) {
            w.run();
            w.run = nullptr;  // the captures go here, on quarn's thread
            if (w.procedure) {
                std::lock_guard<std::mutex> room(q.lock);
                --q.procedures;
                if (q.front_waits)
                    q.done.notify_all();
            }
        }
        taken.clear();
        hold.lock();
        q.busy = false;
        if (q.front_waits)
            q.done.notify_all();
    }
}

// The front end's wait for READY; once quarn fails it waits for good.
template <class F>
void wait_front(std::unique_lock<std::mutex> &hold, F ready)
{
    Queue &q = queue();
    for (;;) {
        if (q.failing) {
            q.front_parked = true;
            q.parked.notify_all();
            for (;;)
                q.done.wait(hold);
        }
        if (ready())
            return;
        q.front_waits = true;
        q.done.wait(hold);
        q.front_waits = false;
    }
}

// Hands the gathered work over, once it leaves room for its procedures.
void hand_over(std::unique_lock<std::mutex> &hold)
{
    Queue &q = queue();
    int procedures = q.gathered_procedures;
    wait_front(hold, [&] {
        return q.work.size() < MAX_WORK && (procedures == 0 || q.procedures < MAX_PROCEDURES);
    });
    if (q.work.empty())
        q.work.swap(q.gathered);
    else
        std::move(q.gathered.begin(), q.gathered.end(), std::back_inserter(q.work));
    q.gathered.clear();
    q.gathered_procedures = 0;
    q.procedures += procedures;
    if (q.quarn_waits)
        q.posted.notify_one();
}

}  // namespace

bool on_back_end() { return is_back_end; }

void back_end_before_exit()
{
    Queue &q = queue();
    if (!on_back_end()) {
        back_end_drain();
        return;
    }
    std::unique_lock<std::mutex> hold(q.lock);
    q.failing = true;
    q.done.notify_all();
    q.parked.wait(hold, [&] { return q.front_parked; });
}

void back_end_start()
{
    Queue &q = queue();
    if (q.running)
        return;
    ySetFatalHook(back_end_before_exit);
    q.running = start_deep_thread(&q.thread, serve, nullptr);
}

void back_end_post(std::function<void()> work, bool procedure)
{
    Queue &q = queue();
    if (on_back_end() || !q.running) {
        work();
        return;
    }
    q.gathered.push_back({std::move(work), procedure});
    q.gathered_procedures += procedure;
    if (q.gathered_procedures < HAND_OVER && q.gathered.size() < BATCH)
        return;
    std::unique_lock<std::mutex> hold(q.lock);
    hand_over(hold);
}

void back_end_drain()
{
    Queue &q = queue();
    if (on_back_end() || !q.running)
        return;
    std::unique_lock<std::mutex> hold(q.lock);
    if (!q.gathered.empty())
        hand_over(hold);
    wait_front(hold, [&] { return q.work.empty() && !q.busy; });
}

void back_end_stop()
{
    Queue &q = queue();
    if (!q.running)
        return;
    back_end_drain();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.stopping = true;
        q.posted.notify_one();
    }
    pthread_join(q.thread, nullptr);
    q.running = false;
    q.stopping = false;
}
