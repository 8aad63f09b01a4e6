/*
 * Hands the registrations to an Xt application context, which does the waiting and calls back
 * through static procedures. Each descriptor gets its own toolkit input, while all work procedures
 * share a single toolkit work procedure that exists as long as one is registered. There is no
 * dispatch here to sweep marked entries, so deregistering frees them at once.
 */
#include "notifier_xt.h"

#include "bindle_log.h"
#include "gerr.h"

#include <X11/Intrinsic.h>

void NotifierGUIBased::interrupt_handler(bool (*)(void *), void *)
{
    GErr::panic("NotifierGUIBased::interrupt_handler() not implemented");
}

void NotifierGUIBased::terminate() { GErr::panic("NotifierGUIBased::terminate() not implemented"); }

NotifierXt::~NotifierXt()
{
    if (has_work()) {
        GErr::warn("NotifierXt::~NotifierXt(): Workproc callbacks exist -- deregistering");
        // Ends because wp_deregister() erases the front entry at once instead of marking it.
        while (!workprocs_.empty())
            wp_deregister(&workprocs_.front());
    }
}

CBInfo *NotifierXt::cb_register(int fd, NotifierCB cb, void *client_data)
{
    CBInfo *info = cb_register_help(fd, 0, cb, client_data);
    // The entry itself is the client data, so the toolkit input must be removed before the entry
    // is freed.
    info->toolkit_input = XtAppAddInput(app_, fd, reinterpret_cast<XtPointer>(XtInputReadMask), input_proc, info);
    BINDLE_TRACE(LogBindle, "NotifierXt::cb_register() fd %d ci %p", fd, static_cast<void *>(info));
    return info;
}

void NotifierXt::input_proc(void *client_data, int *fd, unsigned long *)
{
    CBInfo *info = static_cast<CBInfo *>(client_data);
    if (info->fd != *fd)
        GErr::panic("NotifierXt::input_proc(): registration for fd %d called for fd %d", info->fd, *fd);
    if (info->cb != Notifier_FALLOUT)
        info->cb(*fd, 0, info->client_data);
}

void NotifierXt::cb_deregister(int fd)
{
    for (CBInfo &c : callbacks_) {
        if (c.deleted || c.fd != fd)
            continue;
        // Must come first: the next call resets the entry and with it toolkit_input.
        XtRemoveInput(c.toolkit_input);
        cb_deregister_help(fd);
        free_now(&c);
        // The entry under the loop is gone, so the walk must not continue.
        return;
    }
}

Notifier::Cookie NotifierXt::wp_register(NotifierCB cb, void *client_data)
{
    // Asked before the new entry is added, as has_work() is true afterwards.
    bool first = !has_work();
    Cookie cookie = wp_register_help(cb, client_data);
    if (first) {
        if (workproc_)
            GErr::panic("NotifierXt::wp_register(): toolkit work procedure already present");
        BINDLE_TRACE(LogBindle, "NotifierXt::wp_register() calling XtAppAddWorkProc");
        workproc_ = XtAppAddWorkProc(app_, workproc, this);
    }
    return cookie;
}

char NotifierXt::workproc(void *client_data)
{
    NotifierXt *self = static_cast<NotifierXt *>(client_data);
    BINDLE_TRACE(LogBindle, "NotifierXt::wp_notify() calling Notifier::wp_dispatch");
    self->wp_dispatch();
    // False keeps the toolkit procedure installed for the next idle time; True ends it.
    if (self->has_work())
        return False;
    self->workproc_ = 0; // the toolkit removes a finished work procedure itself
    return True;
}

void NotifierXt::wp_deregister(Cookie cookie)
{
    BINDLE_TRACE(LogBindle, "NotifierXt::wp_deregister()");
    bool was_live = false;
    // Looks the cookie up among the live entries, so a stale or unknown one is ignored without
    // being followed.
    for (CBInfo &w : workprocs_)
        was_live = was_live || (&w == cookie && !w.deleted);
    if (!was_live)
        return;
    wp_deregister_help(cookie);
    free_now(cookie);
    // With the last procedure gone, the toolkit would otherwise keep calling into an empty list
    // when idle.
    if (!has_work() && workproc_) {
        XtRemoveWorkProc(workproc_);
        workproc_ = 0;
    }
}

bool NotifierXt::dispatch(bool *) { GErr::panic("NotifierXt::dispatch() not implemented"); }

void NotifierXt::loop(bool *fallout)
{
    BINDLE_TRACE(LogBindle, "NotifierXt::loop() fallout=%p", static_cast<void *>(fallout));
    if (fallout)
        *fallout = false;
    // Runs until the application context's exit flag is set; *fallout stays false.
    XtAppMainLoop(app_);
}
