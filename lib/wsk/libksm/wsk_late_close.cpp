/*
 * Passes descriptors through a bounded queue, guarded by one mutex, from callers to a single
 * detached thread that closes them in order of arrival. The first valid descriptor starts the
 * thread; if that fails, every close happens in the caller instead.
 */
#include "wsk_late_close.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t max_waiting = 256;

class Closer {
public:
    // False when no thread could be started (the caller then closes itself).
    bool start()
    {
        // A new thread inherits the signal mask, so all signals are blocked before it is made and
        // the caller's mask is restored after.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            std::thread([this] { run(); }).detach();
            started_ = true;
        } catch (const std::system_error &) {
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return started_;
    }
    bool started() const { return started_; }
    void add(int fd)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return fds_.size() < max_waiting; });
        fds_.push_back(fd);
        waiting_.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            int fd;
            {
                // The lock covers only the queue; it is released before the close, so a slow close
                // does not hold up callers while there is room.
                std::unique_lock<std::mutex> lock(mutex_);
                waiting_.wait(lock, [&] { return !fds_.empty(); });
                fd = fds_.front();
                fds_.pop_front();
                room_.notify_one();
            }
            ::close(fd);
        }
    }

    std::mutex mutex_;
    std::condition_variable waiting_, room_;
    std::deque<int> fds_;
    bool started_ = false;
};

// Made once and never destroyed: the thread may still use it while the process exits.
Closer *closer()
{
    static Closer *const c = [] {
        auto *made = new Closer;
        made->start();
        return made;
    }();
    return c;
}

}  // namespace

void wsk_close_later(int fd)
{
    if (fd < 0)
        return;
    Closer *c = closer();
    if (c->started())
        c->add(fd);
    else
        ::close(fd);
}
