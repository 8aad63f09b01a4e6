// The build output's HTML widget behind BuildOutputView: the document, its links with the
// current one highlighted, and anchors followed through the resolver.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

#include "BuildOutputHTML.h"

class HREFResolver;

enum HTMLFormat { HTMLFormatPlain = 0, HTMLFormatPlain1 = 1, HTMLFormatPretty = 2 };

class HTML : public BuildOutputView {
public:
    // An HTML widget "HTML" on the form PARENT, attached on all sides. On the first one the
    // client images are registered with IMAGE_DIR (the private locale directory's graphics).
    HTML(Widget parent, HREFResolver *resolver, const std::string &imageDir);
    Widget getWidget() const override { return widget_; }

    void setText(const std::string &document) override;
    void overlayText(const std::string &document) override;
    HTMLLinkWalk *links() override;
    void setWrap(bool wrap) override { walk_.setWrap(wrap); }
    // The widget's document (its "text" resource); null when it has none.
    const char *getCurrentDocument() const;
    // The document's link targets (read when needed) and their number in COUNT; null and -1
    // while the widget has no document.
    const std::vector<std::string> *getHREFs(int &count);
    // Reads the link targets and element ids again, keeping the current index below the new count.
    void initHrefList();
    // Forgets the links: no list read, no current link.
    void freeHrefList();
    // The current link's anchor highlighted, the one before not.
    void highlightCurrentLink();
    // -1 without a current link, 0 without resolver, else the resolver's answer.
    int activateLink();
    void forceExpose();
    // Scrolls to the current link, if any.
    void findCurrentLink();
    // The document as text: 0 and 1 plain, 2 pretty-printed; empty for another format.
    std::string getText(HTMLFormat format) const;
    void getSelectionLines(int &first, int &last) const;
    void gotoLine(int lineBreak);
    void setPassiveCopy(bool passive);
    void setSensitivity(bool sensitive);

    static const char *const rarrow_image_name, *const varrow_image_name, *const datadisp_mark_image_name,
        *const infosign_image_name;

private:
    class Walk : public HTMLLinkWalk {
    public:
        explicit Walk(HTML &view) : view_(view) {}
        void highlight(int) override { view_.highlightCurrentLink(); }
        int highlighted = -1;  // element id
        std::vector<int> hrefIds;

    private:
        HTML &view_;
    };
    static void anchorCallback(Widget, XtPointer self, XtPointer data);
    static void resizeCallback(Widget, XtPointer self, XtPointer);

    Widget widget_;
    HREFResolver *resolver_;
    Walk walk_{*this};
    int hrefCount = -1;  // -1 while the list is not read
    bool hasDocument_ = false;  // also an empty one, which the widget keeps as none
};
