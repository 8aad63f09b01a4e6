// A question with a free set of answer buttons; the caller may wait for the answer in a local
// event loop.
#pragma once
#include <X11/Intrinsic.h>
#include <vector>

class QuestionWindow;
typedef void (*QuestionAnswer)(QuestionWindow *window, void *data, int button);

class QuestionWindow {
public:
    // Buttons from the labels after ANSWER, up to a null; a window-manager close answers with
    // the number of buttons.
    QuestionWindow(Widget parent, const char *title, const char *question, void *data, QuestionAnswer answer, ...);
    QuestionWindow(const QuestionWindow &) = delete;
    QuestionWindow &operator=(const QuestionWindow &) = delete;
    ~QuestionWindow();

    // A non-zero STYLE makes the window modal (the other shells get the not-allowed cursor);
    // with WAIT, events are dispatched here until *WAIT changes.
    void show(unsigned char style, int *wait = nullptr);
    void hide();
    void setQuestion(const char *text);
    void front();
    // Raises the window every MS milliseconds until it goes.
    void forceToFront(int ms);

    Widget dialog = nullptr;

private:
    static void onButton(Widget, XtPointer, XtPointer);
    static void onClose(Widget, XtPointer, XtPointer);
    static void raise(XtPointer, XtIntervalId *);

    void *data_;
    QuestionAnswer answer_;
    std::vector<Widget> buttons_;
    int raiseInterval_ = 0;
    XtIntervalId raiseTimer_ = 0;
    bool modal_ = false;
    bool shown_ = false;
};
