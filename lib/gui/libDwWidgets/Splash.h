// The splash sheet of the Help menu's About entry: a picture with the tool's version, a
// notice and buttons for the installed products, a video, the overview and Close.
#pragma once
#include <X11/Intrinsic.h>

// The sheet's form in a new dialog shell "splash_dialog", or null when a picture fails.
Widget DwCreateSplashSheet(Widget parent, Boolean use_product_versions, Boolean use_overview, Boolean use_video,
                           const char *version_label, const char *notice_label, const char *title,
                           const char *video_command, const char *overview_topic, const char *versions_command);
