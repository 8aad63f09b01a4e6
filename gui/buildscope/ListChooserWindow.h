// A modal window with a list to pick an item from and a row of answer buttons.
#pragma once
#include <X11/Intrinsic.h>
#include <vector>

class ListChooserWindow;
// The answer: the button's index and the selected item (1-based, -1 for none).
typedef void (*ListChooserAnswer)(ListChooserWindow *chooser, void *data, int button, int item);

class ListChooserWindow {
public:
    // Buttons from the labels after ANSWER, up to a null.
    ListChooserWindow(Widget parent, const char *title, const char *label, void *data, ListChooserAnswer answer, ...);
    ListChooserWindow(const ListChooserWindow &) = delete;
    ListChooserWindow &operator=(const ListChooserWindow &) = delete;
    ~ListChooserWindow();

    void showWindow();
    void hide();
    void choices(int count, const char *const *strings);
    void choice(const char *string);
    void clearChoices();
    void selectItem(int position);
    Widget getButton(int index);
    unsigned char getSelectionPolicy();
    void setSelectionPolicy(unsigned char policy);
    void bell();

    int doubleClickIndex = 0;  // the button a double click answers with
    int closeIndex = 1;        // the button a window-manager close answers with

    Widget shell = nullptr, box = nullptr, form = nullptr, label = nullptr, list = nullptr;

private:
    void create(Widget parent, const char *name = "listChooserDialogShell");
    void answer(int button);
    static void onButton(Widget, XtPointer, XtPointer);
    static void onSelect(Widget, XtPointer, XtPointer);
    static void onDoubleClick(Widget, XtPointer, XtPointer);
    static void onClose(Widget, XtPointer, XtPointer);

    void *data_;
    ListChooserAnswer answer_;
    std::vector<Widget> buttons_;
    int selected_ = -1;
    bool shown_ = false;
};
