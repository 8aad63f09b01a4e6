// DwHelpCascadeButton: the help button of a menu bar with the suite's standard Help menu:
// help entries, context help on named widgets ("onItems"), the comment box and the splash
// sheet.
#pragma once
#include <Xm/Xm.h>

#include "DwHelp.h"

extern WidgetClass dwHelpCascadeButtonWidgetClass;
typedef struct _DwHelpCascadeButtonClassRec *DwHelpCascadeButtonWidgetClass;
typedef struct _DwHelpCascadeButtonRec *DwHelpCascadeButtonWidget;

// Adds a help callback to WIDGET that opens REQUEST in a browser / quick dialog.
void RegisterOnItemBrowserHelp(Widget widget, HelpSvcRequest *request);
void RegisterOnItemQuickHelp(Widget widget, HelpSvcRequest *request);
// Raises the splash sheet of a DwHelpCascadeButton, or makes it.
void DwPopupSplashSheet(Widget widget);
