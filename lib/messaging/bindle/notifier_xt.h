// Notifiers driven by a toolkit: NotifierXt binds the library's callbacks and work procedures
// to an X Toolkit application context (no display needed).
#ifndef BINDLE_NOTIFIER_XT_H
#define BINDLE_NOTIFIER_XT_H

#include "notifier.h"

// The toolkit's own declaration, so that users do not get its macros from here.
typedef struct _XtAppStruct *XtAppContext;

class NotifierGUIBased : public Notifier {
public:
    void interrupt_handler(bool (*)(void *), void *) override;
    void terminate() override;

protected:
    NotifierGUIBased() = default;
};

class NotifierXt : public NotifierGUIBased {
public:
    explicit NotifierXt(XtAppContext app) : app_(app) {}
    ~NotifierXt() override;

    CBInfo *cb_register(int fd, NotifierCB cb, void *client_data) override;
    void cb_deregister(int fd) override;
    Cookie wp_register(NotifierCB cb, void *client_data) override;
    void wp_deregister(Cookie cookie) override;
    bool dispatch(bool *fallout) override;
    void loop(bool *fallout) override;

    // The one toolkit work procedure that runs the library's, while any is registered.
    bool toolkit_workproc_active() const { return workproc_ != 0; }

private:
    // Toolkit procedures (XtInputCallbackProc, XtWorkProc).
    static void input_proc(void *client_data, int *fd, unsigned long *id);
    static char workproc(void *client_data);

    XtAppContext app_;
    unsigned long workproc_ = 0;
};

#endif
