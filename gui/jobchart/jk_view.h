// The window system side of a chart container: it shows the container, reports its size,
// measures text and turns the user's input into container calls. The X view is jk_xview.h;
// without a view (tests) the container computes everything and draws nothing.
#ifndef JK_VIEW_H
#define JK_VIEW_H

#include <string>

class JkContainer;
class JkGraphic;

class JkView {
public:
    virtual ~JkView() = default;
    // The container to show; called once by the container's constructor.
    virtual void attach(JkContainer &container) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int textWidth(const std::string &s) const = 0;
    // The colour name of the foreground of the widget the view lives in.
    virtual std::string foregroundColour() const = 0;
    virtual void redraw() = 0;
    virtual void redrawObject(const JkGraphic &graphic) = 0;
    virtual void objectAdded(JkGraphic &graphic) = 0;
    virtual void objectRemoved(JkGraphic &graphic) = 0;
    // While true (from the start) the view shows nothing and passes no input or resize on:
    // the container is still being built.
    virtual void setBuilding(bool building) = 0;
};

#endif
