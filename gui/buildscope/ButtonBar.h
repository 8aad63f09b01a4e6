// A row of command buttons in a form, below one widget and above another; the row may wrap
// when it grows wider than the bar.
#pragma once
#include <X11/Intrinsic.h>
#include <ostream>

#include "ToolButton.h"

class ButtonBar {
public:
    ButtonBar(Widget bar, Widget aboveWidget, Widget belowWidget, Widget trailingWidget = nullptr);
    ButtonBar(const ButtonBar &) = delete;
    ButtonBar &operator=(const ButtonBar &) = delete;
    ~ButtonBar();

    // Takes the chain; an empty one hides the bar and attaches the widget below to the one
    // above.
    void createButtons(ToolBBButton *chain, void *clientData, MessageArea *messageArea);
    void layoutButtons();
    void sensitivity(const VerbSense *table);
    // "BTN T|F <label>\n" per button.
    void saveSensitivity(std::ostream &out);

    Widget bar, aboveWidget, belowWidget, trailingWidget;
    Widget lastButton = nullptr;
    ToolBBButton *buttons = nullptr;
    unsigned char wrap = 0;
};
