// DwCommentBox: the "Send Comments" dialog. A topic, the user's comments and, when the
// toggle is on, a report on the system gathered in the background; Send mails them, Print
// prints them, Cancel keeps them in dead.letter.
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwCommentBoxWidgetClass;
typedef struct _DwCommentBoxClassRec *DwCommentBoxWidgetClass;
typedef struct _DwCommentBoxRec *DwCommentBoxWidget;

// Shows "No system information will be sent." while the toggle is off; on, the report again.
void DwSystemInfoToggle(Widget widget);
// Mails the comments to emailAddress and LOGNAME: 0, or -1 after a message.
int DwEmailComments(Widget widget);
// Prints the comments with lp: 0, or -1 after a message.
int DwPrintComments(Widget widget);
// XtMalloc text of all segments, "\n" after each that ends a line; null for an empty string.
char *DwGetTextFromXmString(XmString string);
// The "CommentTopicType" converter.
Boolean _CvtStringToCommentTopic(Display *display, XrmValue *args, Cardinal *count, XrmValue *from, XrmValue *to,
                                 XtPointer *data);
void RegisterCommentTopicType();
// The class's create-widgets and set-attachments methods, when it has them.
void _DwCommentBoxCreateWidgets(Widget widget, Widget request, ArgList args, Cardinal *count);
void _DwCommentBoxSetAttachments(Widget widget);
