// Notifiers: call a registered function when a descriptor becomes readable and run work
// procedures when the program is idle.
#ifndef BINDLE_NOTIFIER_H
#define BINDLE_NOTIFIER_H

#include <cstdint>
#include <list>

using NotifierCB = void (*)(int fd, uint16_t events, void *client_data);
// Registers no function: when its descriptor is ready, the running loop ends.
extern const NotifierCB Notifier_FALLOUT;

// Limits on live descriptor registrations, tested by full(): with 40 registered, NotifierPoll
// takes no more. Work procedures do not count.
enum { Notifier_MAX = 40, NotifierSelect_MAX = 1024 };

// One registration, of a descriptor or a work procedure. Its address serves as handle or cookie,
// so it must stay in its list node.
struct CBInfo {
    // Stays -1 for a work procedure.
    int fd = -1;
    uint16_t events = 0;
    NotifierCB cb = nullptr;
    void *client_data = nullptr;
    // The id from XtAppAddInput(), needed to remove the input again; 0 in the other notifiers.
    unsigned long toolkit_input = 0;
    // Set instead of erasing at once, so that walks under way keep their place.
    bool deleted = false;
};

class Notifier {
public:
    using Cookie = CBInfo *;

    virtual ~Notifier();
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    virtual CBInfo *cb_register(int fd, NotifierCB cb, void *client_data) = 0;
    virtual void cb_deregister(int fd) = 0;
    virtual Cookie wp_register(NotifierCB cb, void *client_data) = 0;
    virtual void wp_deregister(Cookie cookie) = 0;
    virtual void interrupt_handler(bool (*handler)(void *), void *client_data) = 0;
    // False tells loop() to stop; *fallout is set when the fallout entry was ready or the
    // interrupt handler asked for it.
    virtual bool dispatch(bool *fallout) = 0;
    virtual void loop(bool *fallout) = 0;
    virtual void terminate() = 0;
    // When true, a further registration is fatal, so callers near a limit should ask first.
    virtual bool full() const { return false; }
    virtual void wp_dispatch();

    int registered() const { return ncallbacks_; }
    bool has_work() const;

protected:
    Notifier() = default;
    CBInfo *cb_register_help(int fd, uint16_t events, NotifierCB cb, void *client_data);
    void cb_deregister_help(int fd);
    Cookie wp_register_help(NotifierCB cb, void *client_data);
    void wp_deregister_help(Cookie cookie);
    void cleanup();
    // Frees one entry marked deleted at once (for toolkits that walk their own inputs).
    void free_now(CBInfo *info);

    // Live descriptor entries; drops as soon as one is marked, before the sweep.
    int ncallbacks_ = 0;
    // At most 1, as a second fallout registration is fatal.
    int nfallouts_ = 0;
    // Set whenever an entry is marked, cleared by cleanup().
    bool needs_cleanup_ = false;
    std::list<CBInfo> callbacks_; // newest first
    std::list<CBInfo> workprocs_; // newest first
};

// A notifier with its own loop.
class NotifierDirect : public Notifier {
public:
    ~NotifierDirect() override;
    Cookie wp_register(NotifierCB cb, void *client_data) override { return wp_register_help(cb, client_data); }
    void wp_deregister(Cookie cookie) override { wp_deregister_help(cookie); }
    void interrupt_handler(bool (*handler)(void *), void *client_data) override;
    void loop(bool *fallout) override;
    // Ends the innermost loop once its current dispatch returns; it does not break off a wait.
    void terminate() override { --level_; }

protected:
    NotifierDirect() = default;
    void dispatch_help(CBInfo &info, uint16_t events, bool *fallout);
    // After EINTR: false when the dispatch must end.
    bool interrupt_check(bool *fallout);

    // Entries handled in the current dispatch; zero without an interrupt gives a warning.
    int ncalled_ = 0;
    bool interrupted_ = false;
    // Called after a signal ended the wait; true ends the loop as a fallout would.
    bool (*handler_)(void *) = nullptr;
    void *handler_data_ = nullptr;
    // Number of loop() calls now nested; 0 when none runs.
    int level_ = 0;
};

class NotifierPoll : public NotifierDirect {
public:
    CBInfo *cb_register(int fd, NotifierCB cb, void *client_data) override;
    // For events other than the POLLIN of the plain form; the callback receives the revents that
    // poll() reported.
    CBInfo *cb_register(int fd, uint16_t events, NotifierCB cb, void *client_data);
    void cb_deregister(int fd) override { cb_deregister_help(fd); }
    bool dispatch(bool *fallout) override;
    bool full() const override { return ncallbacks_ >= Notifier_MAX; }
};

// Waits for readability alone, so its callbacks receive 0 as events.
class NotifierSelect : public NotifierDirect {
public:
    CBInfo *cb_register(int fd, NotifierCB cb, void *client_data) override;
    void cb_deregister(int fd) override { cb_deregister_help(fd); }
    bool dispatch(bool *fallout) override;
    bool full() const override { return ncallbacks_ >= NotifierSelect_MAX; }
};

#endif
