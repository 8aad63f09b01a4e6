#include "back_end.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "deep_stack.h"
#include "ysupport.h"

namespace {
constexpr int MAX_PROCEDURES = 4;    // procedures waiting for quarn
constexpr std::size_t MAX_WORK = 4096;  // pieces of work waiting for quarn

struct Work {
    std::function<void()> run;
    bool procedure;
};

struct Queue {
    std::mutex lock;
    std::condition_variable posted;  // to quarn: work, or the end
    std::condition_variable done;    // to the front end: room, or all done
    std::condition_variable parked;  // to quarn: the front end waits for good
    std::deque<Work> work;
    int procedures = 0;
    bool busy = false;      // quarn runs a piece of work
    bool stopping = false;
    bool failing = false;   // quarn ends the run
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
    std::unique_lock<std::mutex> hold(q.lock);
    for (;;) {
        q.posted.wait(hold, [&] { return !q.work.empty() || q.stopping; });
        if (q.work.empty())
            return;
        Work w = std::move(q.work.front());
        q.work.pop_front();
        q.busy = true;
        hold.unlock();
        w.run();
        w.run = nullptr;  // its captures go here, on quarn's thread
        hold.lock();
        q.busy = false;
        q.procedures -= w.procedure;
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
        q.done.wait(hold);
    }
}

// First thing in a fatal error of quarn's: the front end is stopped where it waits, so that
// it writes nothing more and exit tears nothing down under it. On the front end's thread,
// quarn finishes the work before.
void before_fatal_exit()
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
}  // namespace

bool on_back_end() { return is_back_end; }

void back_end_start()
{
    Queue &q = queue();
    if (q.running)
        return;
    ySetFatalHook(before_fatal_exit);
    q.running = start_deep_thread(&q.thread, serve, nullptr);
}

void back_end_post(std::function<void()> work, bool procedure)
{
    Queue &q = queue();
    if (on_back_end() || !q.running) {
        work();
        return;
    }
    std::unique_lock<std::mutex> hold(q.lock);
    wait_front(hold, [&] { return q.work.size() < MAX_WORK && (!procedure || q.procedures < MAX_PROCEDURES); });
    q.work.push_back({std::move(work), procedure});
    q.procedures += procedure;
    q.posted.notify_one();
}

void back_end_drain()
{
    Queue &q = queue();
    if (on_back_end() || !q.running)
        return;
    std::unique_lock<std::mutex> hold(q.lock);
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
