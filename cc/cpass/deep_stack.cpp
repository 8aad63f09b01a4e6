#include "deep_stack.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
constexpr std::size_t STACK_SIZE = std::size_t(1) << 30;
// Faults this close below the stack's low end, or inside it, count as running out of it.
constexpr std::uintptr_t GUARD_SLACK = 1 << 20;
const char OVERFLOW_TEXT[] = "cpass: out of stack space: expression nested too deeply\n";
constexpr int OVERFLOW_STATUS = 10;

struct Run {
    void (*body)(void *);
    void *arg;
};

// each thread on a deep stack catches its own overflow
thread_local std::uintptr_t stack_low = 0;
thread_local std::vector<char> signal_stack;

extern "C" void on_segv(int sig, siginfo_t *info, void *)
{
    auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (stack_low && at + GUARD_SLACK >= stack_low && at < stack_low + GUARD_SLACK) {
        ssize_t n = write(STDERR_FILENO, OVERFLOW_TEXT, sizeof OVERFLOW_TEXT - 1);
        (void)n;
        _exit(OVERFLOW_STATUS);
    }
    // any other fault: the default action, when the instruction faults again
    signal(sig, SIG_DFL);
}

void catch_overflow()
{
    pthread_attr_t attr;
    void *base = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
    }
    stack_low = reinterpret_cast<std::uintptr_t>(base);
    // a run-time that gave the thread a signal stack of its own (a sanitizer) keeps it
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE)) {
        signal_stack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
        stack_t ss{};
        ss.ss_sp = signal_stack.data();
        ss.ss_size = signal_stack.size();
        sigaltstack(&ss, nullptr);
    }
    struct sigaction sa {};
    sa.sa_sigaction = on_segv;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, nullptr);
}

extern "C" void *run(void *arg)
{
    std::unique_ptr<Run> r(static_cast<Run *>(arg));
    catch_overflow();
    r->body(r->arg);
    return nullptr;
}

void block_outside_signals()
{
    sigset_t outside;
    sigfillset(&outside);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigdelset(&outside, sig);
    pthread_sigmask(SIG_BLOCK, &outside, nullptr);
}

bool start_thread(pthread_t *thread, void (*body)(void *), void *arg)
{
    pthread_attr_t attr;
    auto r = std::make_unique<Run>(Run{body, arg});
    bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, STACK_SIZE) == 0 &&
                   pthread_create(thread, &attr, run, r.get()) == 0;
    pthread_attr_destroy(&attr);
    if (started)
        r.release();  // the thread owns it
    return started;
}

struct Main_call {
    int (*body)(int, char **);
    int argc;
    char **argv;
    int result = 0;
};
}  // namespace

int run_on_deep_stack(int (*body)(int, char **), int argc, char **argv)
{
    Main_call call{body, argc, argv};
    pthread_t thread;
    auto compile = [](void *arg) {
        auto *c = static_cast<Main_call *>(arg);
        c->result = c->body(c->argc, c->argv);
    };
    if (!start_thread(&thread, compile, &call))
        return body(argc, argv);
    // signals from outside go to the compiling thread, as in a program of one thread
    block_outside_signals();
    pthread_join(thread, nullptr);
    return call.result;
}

bool start_deep_thread(pthread_t *thread, void (*body)(void *), void *arg)
{
    // the new thread takes the creator's mask: block while it starts, then restore
    sigset_t old;
    pthread_sigmask(SIG_SETMASK, nullptr, &old);
    block_outside_signals();
    bool started = start_thread(thread, body, arg);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}
