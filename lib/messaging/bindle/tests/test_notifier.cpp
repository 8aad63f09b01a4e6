/*
 * Runs the poll, select and Xt notifiers on pipes and checks when descriptor callbacks, work
 * procedures and interrupt handlers are called. The callbacks are plain functions that find their
 * state behind the void pointer given at registration, so that state has to outlive the
 * registration. Fatal errors are checked with EXPECT_EXIT, which runs its statement in a child
 * process and leaves the notifier of the test itself unchanged.
 */
#include <gtest/gtest.h>

#include "bindle_test_util.h"
#include "notifier.h"
#include "notifier_xt.h"

#include <X11/Intrinsic.h>
#undef None
#include <csignal>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// A pipe whose read end is readable from the start.
struct ReadablePipe {
    int fds[2];
    ReadablePipe()
    {
        EXPECT_EQ(pipe(fds), 0);
        // The callbacks do not read this byte, so the descriptor is ready again at every dispatch.
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    }
    ~ReadablePipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int fd() const { return fds[0]; }
};

struct Counter {
    Notifier *notifier;
    int calls = 0;
    bool deregister_self = false;
};

void count(int fd, uint16_t, void *cd)
{
    Counter *c = static_cast<Counter *>(cd);
    ++c->calls;
    if (c->deregister_self)
        c->notifier->cb_deregister(fd);
}

TEST(NotifierPoll, DuplicateDescriptorIsFatalUntilDeregistered)
{
    ReadablePipe p;
    NotifierPoll n;
    Counter c{&n};
    n.cb_register(p.fd(), count, &c);
    EXPECT_EXIT(n.cb_register(p.fd(), count, &c), ::testing::ExitedWithCode(2),
                "fatal error: Notifier::cb_register_help\\(\\): dup callback for fd [0-9]+");
    n.cb_deregister(p.fd());
    n.cb_register(p.fd(), count, &c);
    EXPECT_EQ(n.registered(), 1);
    n.cb_deregister(p.fd());
}

TEST(NotifierPoll, SelfDeregisteringCallbackIsNotCalledAgain)
{
    ReadablePipe p, other;
    NotifierPoll n;
    Counter self{&n, 0, true}, stays{&n};
    n.cb_register(p.fd(), count, &self);
    n.cb_register(other.fd(), count, &stays);
    // Both descriptors are ready in the first dispatch, and one callback removes itself while the
    // notifier is still working through them. The other must still be called, now and in the
    // second round.
    EXPECT_TRUE(n.dispatch(nullptr));
    EXPECT_TRUE(n.dispatch(nullptr));
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(stays.calls, 2);
    n.cb_deregister(other.fd());
    EXPECT_FALSE(n.dispatch(nullptr)) << "nothing left to wait for";
}

TEST(NotifierPoll, FalloutEndsTheLoop)
{
    ReadablePipe p;
    NotifierPoll n;
    n.cb_register(p.fd(), Notifier_FALLOUT, nullptr);
    // Another descriptor number keeps the duplicate check from firing first. It need not be open,
    // as the registration itself ends the child.
    EXPECT_EXIT(n.cb_register(p.fd() + 100, Notifier_FALLOUT, nullptr), ::testing::ExitedWithCode(2),
                "can only register 1 Notifier_FALLOUT callback");
    bool fallout = false;
    n.loop(&fallout);
    EXPECT_TRUE(fallout);
    n.cb_deregister(p.fd());
}

struct Nesting {
    NotifierDirect *notifier;
    std::vector<std::string> events;
    int depth = 0;
};

// Each call opens a nested loop once, then the inner loop is terminated by the next call.
void nest(int, uint16_t, void *cd)
{
    Nesting *n = static_cast<Nesting *>(cd);
    if (n->depth == 0) {
        // Set before the nested loop starts: the pipe is still readable, so that loop calls this
        // function again, and without the mark each call would open a further loop.
        n->depth = 1;
        n->events.push_back("inner start");
        n->notifier->loop(nullptr);
        n->events.push_back("inner end");
        n->notifier->terminate(); // now the outer loop
    } else {
        n->events.push_back("terminate inner");
        n->notifier->terminate();
    }
}

TEST(NotifierPoll, TerminateEndsOnlyTheInnermostLoop)
{
    ReadablePipe p;
    NotifierPoll n;
    Nesting nesting{&n, {}, 0};
    n.cb_register(p.fd(), nest, &nesting);
    n.loop(nullptr);
    EXPECT_EQ(nesting.events, (std::vector<std::string>{"inner start", "terminate inner", "inner end"}));
    n.cb_deregister(p.fd());
}

TEST(NotifierPoll, FortyFirstRegistrationIsFatal)
{
    EXPECT_EXIT(
        {
            NotifierPoll n;
            int fds[2];
            for (int i = 0; i < Notifier_MAX / 2 + 1; ++i) {
                if (pipe(fds) != 0)
                    _exit(9);
                n.cb_register(fds[0], count, nullptr);
                n.cb_register(fds[1], count, nullptr);
            }
        },
        ::testing::ExitedWithCode(2), "fatal error: Notifier::cb_register_help\\(\\): too many callbacks");
}

struct Work {
    Notifier *notifier;
    Notifier::Cookie cookie = nullptr;
    int runs = 0;
    int stop_after = 1;
    int wake_fd = -1; // written when the procedure is done
};

void work(int, uint16_t, void *cd)
{
    Work *w = static_cast<Work *>(cd);
    // Only the run whose number equals stop_after goes on. With 2, the first run returns and the
    // second deregisters; with 0 nothing matches, since runs is already 1 at the first test, and
    // the procedure stays registered.
    if (++w->runs != w->stop_after)
        return;
    // The cookie is read when the procedure runs, so the caller must have stored it before
    // dispatching.
    w->notifier->wp_deregister(w->cookie);
    if (w->wake_fd >= 0) {
        EXPECT_EQ(write(w->wake_fd, "w", 1), 1);
    }
}

TEST(NotifierSelect, WorkProceduresRunBeforeTheWait)
{
    ReadablePipe p;
    NotifierSelect n;
    Counter c{&n};
    Work w{&n};
    w.cookie = n.wp_register(work, &w);
    n.cb_register(p.fd(), count, &c);
    // One dispatch does both: it runs the work procedure, which removes itself, and then still
    // waits for the descriptor. Hence one run but two calls after two dispatches.
    EXPECT_TRUE(n.dispatch(nullptr));
    EXPECT_TRUE(n.dispatch(nullptr));
    EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(c.calls, 2);
    n.cb_deregister(p.fd());
}

// Has nothing to do, but must be installed: the default action of SIGALRM would end the process.
void on_alarm(int) {}

struct Interrupts {
    int seen = 0;
    bool fall_out = false;
};

bool note_interrupt(void *cd)
{
    Interrupts *i = static_cast<Interrupts *>(cd);
    ++i->seen;
    return i->fall_out;
}

// A signal during the wait: the dispatch returns without a callback and without the no-event warning,
// the work procedures run on the next dispatch, and a handler that says so sets the fall-out flag.
template <class N> void interrupted_wait()
{
    struct sigaction action {}, old {};
    action.sa_handler = on_alarm; // no SA_RESTART: the wait fails with EINTR
    sigaction(SIGALRM, &action, &old);
    int fds[2];
    // Nothing is written to this pipe, so only the signal can end the wait.
    ASSERT_EQ(pipe(fds), 0);
    N n;
    Counter c{&n};
    Work w{&n};
    w.stop_after = 0; // stays registered
    Interrupts seen;
    n.interrupt_handler(note_interrupt, &seen);
    n.cb_register(fds[0], count, &c);
    w.cookie = n.wp_register(work, &w);
    WarningRecorder recorder;
    for (bool fall_out : {false, true}) {
        seen.fall_out = fall_out;
        // Fires once after 50 ms; the zero interval keeps it from repeating.
        itimerval soon{{0, 0}, {0, 50000}};
        setitimer(ITIMER_REAL, &soon, nullptr);
        // Starts as the opposite of what is expected, so the dispatch has to write the flag in
        // both rounds, also when it is false.
        bool flag = !fall_out;
        EXPECT_TRUE(n.dispatch(&flag));
        EXPECT_EQ(flag, fall_out);
    }
    EXPECT_EQ(seen.seen, 2);
    EXPECT_EQ(c.calls, 0);
    // One run for each of the two dispatches, made before the wait that the signal then cut short.
    EXPECT_EQ(w.runs, 2);
    EXPECT_TRUE(recorder.warnings().empty());
    n.cb_deregister(fds[0]);
    n.wp_deregister(w.cookie);
    close(fds[0]);
    close(fds[1]);
    // Later tests run in the same process and should find the former signal handling.
    sigaction(SIGALRM, &old, nullptr);
}

TEST(NotifierPoll, SignalEndsTheWait) { interrupted_wait<NotifierPoll>(); }
TEST(NotifierSelect, SignalEndsTheWait) { interrupted_wait<NotifierSelect>(); }

TEST(NotifierXt, OneToolkitWorkProcedureForAll)
{
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    {
        NotifierXt n(app);
        Work a{&n}, b{&n};
        a.cookie = n.wp_register(work, &a);
        EXPECT_TRUE(n.toolkit_workproc_active());
        b.cookie = n.wp_register(work, &b);
        // The toolkit's procedure was set up when a was registered, but it serves b as well and
        // must stay until the last one is gone.
        n.wp_deregister(a.cookie);
        EXPECT_TRUE(n.toolkit_workproc_active());
        n.wp_deregister(b.cookie);
        EXPECT_FALSE(n.toolkit_workproc_active());

        ReadablePipe p;
        Counter c{&n};
        n.cb_register(p.fd(), count, &c);
        XtAppProcessEvent(app, XtIMAlternateInput);
        EXPECT_EQ(c.calls, 1);
        n.cb_deregister(p.fd());
        EXPECT_EQ(n.registered(), 0);

        // The toolkit runs the library's procedures; the last one to finish removes its own.
        int wake[2];
        ASSERT_EQ(pipe(wake), 0);
        Counter woken{&n};
        n.cb_register(wake[0], count, &woken);
        // The first stops after one run. The second needs two and then writes to the pipe, which
        // makes wake[0] readable.
        Work once{&n}, twice{&n, nullptr, 0, 2, wake[1]};
        once.cookie = n.wp_register(work, &once);
        twice.cookie = n.wp_register(work, &twice);
        alarm(10); // a wait for input that never comes ends the test
        // One call is enough: with no event pending, Xt runs work procedures until the second one
        // has written its byte, then handles that input and returns. Both library procedures have
        // deregistered themselves by then, from inside the toolkit's own procedure.
        XtAppProcessEvent(app, XtIMAll);
        alarm(0);
        EXPECT_EQ(woken.calls, 1);
        n.cb_deregister(wake[0]);
        close(wake[0]);
        close(wake[1]);
        EXPECT_EQ(once.runs, 1);
        EXPECT_EQ(twice.runs, 2);
        EXPECT_FALSE(n.toolkit_workproc_active());
    }
    XtDestroyApplicationContext(app);
}

} // namespace
