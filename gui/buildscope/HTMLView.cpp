/*
 * Wraps the HTML widget: it loads documents, keeps the link list in step with the widget and
 * passes activated links to the resolver. Targets live in the walk, with the widget's element ids
 * in a parallel vector; a move in the walk comes back through its highlight hook to
 * highlightCurrentLink. setText only drops the list, which is read again on the next request,
 * while appending and reformatting read it at once.
 */
#include "HTMLView.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <cstdlib>

#include "BuildOutputHTML.h"
#include "HREFResolver.h"
#include "rundir.h"
#include "HTML.h"
#include "HTMLP.h"

const char *const HTML::rarrow_image_name = "KTRX-internal-rarrow";
const char *const HTML::varrow_image_name = "KTRX-internal-varrow";
const char *const HTML::datadisp_mark_image_name = "KTRX-internal-dd-mark";
const char *const HTML::infosign_image_name = "KTRX-internal-info-sign";

namespace {
void registerClientImages(const std::string &imageDir)
{
    // The images are registered once for the process, so the directory given by a later view is
    // ignored.
    static bool done = false;
    if (done)
        return;
    done = true;
    HTMLGlobalSetImageDir(const_cast<char *>(imageDir.c_str()));
    const struct {
        const char *name, *files[3];
    } images[] = {
        {"info-sign", {"Info2.xpm", "Info1.xpm", "Info.xpm"}},
        {"rarrow", {"currentpc.xpm", "currentpc.xpm", "currentpc.xpm"}},
        {"varrow", {"visitedpc.xpm", "visitedpc.xpm", "visitedpc.xpm"}},
        {"dd-mark", {"datadisplay-arrow2.xpm", "datadisplay-arrow1.xpm", "datadisplay-arrow.xpm"}},
    };
    for (const auto &image : images) {
        // The count of 3 passed below must match the length of both this array and each image's
        // file list.
        int sizes[] = {0, 10, 14};
        HTMLGlobalAddImage(const_cast<char *>(image.name), 3, const_cast<char **>(image.files), sizes);
    }
}
}

HTML::HTML(Widget parent, HREFResolver *resolver, const std::string &imageDir) : resolver_(resolver)
{
    registerClientImages(imageDir);
    widget_ = XtVaCreateWidget("HTML", htmlWidgetClass, parent, XmNresizePolicy, XmRESIZE_ANY, XmNtopAttachment,
                               XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                               XmNrightAttachment, XmATTACH_FORM, XmNwidth, 570, XmNheight, 310, XmNuserData,
                               this, XmNtraversalOn, False, nullptr);
    // The callbacks and the user data hold this object's address, so it must stay alive as long as
    // the widget can call back.
    XtAddCallback(widget_, WbNanchorCallback, anchorCallback, this);
    XtAddCallback(widget_, WbNresizeformatCallback, resizeCallback, this);
    XtManageChild(widget_);
}

void HTML::setText(const std::string &document)
{
    freeHrefList();
    // Cleared without unhighlighting, because the id belongs to the document being replaced.
    walk_.highlighted = -1;
    hasDocument_ = true;
    HTMLSetText(widget_, const_cast<char *>(document.c_str()), const_cast<char *>(""), const_cast<char *>(""), 0,
                nullptr, nullptr);
}

void HTML::overlayText(const std::string &document)
{
    if (document.empty())
        return;
    // Unlike setText, this keeps the current link: the list is read again, and the index survives
    // while it is below the new count.
    HTMLAppendText(widget_, const_cast<char *>(document.c_str()), const_cast<char *>(""), const_cast<char *>(""), 0,
                   nullptr, nullptr);
    hasDocument_ = true;
    initHrefList();
    forceExpose();
}

void HTML::freeHrefList()
{
    walk_.setLinks({});
    walk_.hrefIds.clear();
    // -1 means not read, which differs from 0, a list that was read and has no links.
    hrefCount = -1;
}

void HTML::initHrefList()
{
    int count = 0, idCount = 0;
    char **hrefs = HTMLGetHRefs(widget_, &count);
    int *ids = HTMLGetHRefIds(widget_, &idCount);
    std::vector<std::string> targets;
    for (int i = 0; i < count; ++i) {
        // A null target becomes an empty string rather than being skipped, so that indices still
        // match the ids. The strings and both arrays are freed here.
        targets.push_back(hrefs[i] ? hrefs[i] : "");
        free(hrefs[i]);
    }
    free(hrefs);
    walk_.hrefIds.assign(ids, ids + (ids ? idCount : 0));
    free(ids);
    // Keeps the ids parallel to the targets: three targets with two ids get -1 for the third,
    // which highlightCurrentLink treats as nothing to highlight.
    walk_.hrefIds.resize(targets.size(), -1);
    walk_.setLinks(std::move(targets));
    hrefCount = walk_.count();
}

const char *HTML::getCurrentDocument() const
{
    char *text = nullptr;
    XtVaGetValues(widget_, WbNtext, &text, nullptr);
    return text;
}

const std::vector<std::string> *HTML::getHREFs(int &count)
{
    if (!getCurrentDocument() && !hasDocument_) {
        count = -1;
        return nullptr;
    }
    if (hrefCount < 0)
        initHrefList();
    count = hrefCount;
    return &walk_.targets();
}

HTMLLinkWalk *HTML::links()
{
    int count;
    return getHREFs(count) ? &walk_ : nullptr;
}

void HTML::highlightCurrentLink()
{
    if (walk_.highlighted != -1)
        HTMLUnhighlightHRef(widget_, walk_.highlighted);
    const int index = walk_.getCurrentIndex();
    // Both -1 and the parked index, equal to the count, fall outside the ids and so only remove
    // the old highlight.
    walk_.highlighted = index >= 0 && index < static_cast<int>(walk_.hrefIds.size()) ? walk_.hrefIds[index] : -1;
    if (walk_.highlighted != -1)
        HTMLHighlightHRef(widget_, walk_.highlighted);
}

int HTML::activateLink()
{
    const std::string *target = walk_.currentLink();
    if (!target)
        return -1;
    // The resolver's bool becomes 1 or 0, so 0 can also mean that the link was not followed.
    return resolver_ ? resolver_->followLink(*target) : 0;
}

void HTML::forceExpose()
{
    // The inner view is reached through the widget's private record. It must be realized, since
    // the event is sent to its window. The zeroed event leaves x, y and count at 0, so it covers
    // the whole view and announces no further exposures.
    Widget view = reinterpret_cast<HTMLWidget>(widget_)->html.view;
    if (!view || !XtIsRealized(view))
        return;
    Dimension width = 0, height = 0;
    XtVaGetValues(view, XmNwidth, &width, XmNheight, &height, nullptr);
    XEvent event = {};
    event.xexpose.type = Expose;
    event.xexpose.display = XtDisplay(view);
    event.xexpose.window = XtWindow(view);
    event.xexpose.width = width;
    event.xexpose.height = height;
    XSendEvent(XtDisplay(view), XtWindow(view), False, ExposureMask, &event);
}

void HTML::anchorCallback(Widget, XtPointer self, XtPointer data)
{
    auto html = static_cast<HTML *>(self);
    auto anchor = static_cast<WbAnchorCallbackData *>(data);
    // Called for its effect: the ids are read now if they have not been since the last setText.
    html->links();
    // The clicked anchor becomes the current link before it is followed, so a later step goes on
    // from there. If ids repeat, the last match wins.
    for (std::size_t i = 0; i < html->walk_.hrefIds.size(); ++i)
        if (html->walk_.hrefIds[i] == anchor->element_id)
            html->walk_.gotoLink(static_cast<int>(i));
    if (anchor->href && html->resolver_)
        html->resolver_->followLink(anchor->href);
}

void HTML::resizeCallback(Widget, XtPointer self, XtPointer)
{
    auto html = static_cast<HTML *>(self);
    // The ids are read again after a reformat, so the remembered one is dropped first; otherwise
    // the next move would unhighlight an outdated id.
    html->walk_.highlighted = -1;
    html->initHrefList();
}

void HTML::findCurrentLink()
{
    int index = walk_.getCurrentIndex();
    if (index >= 0 && index < static_cast<int>(walk_.hrefIds.size()))
        HTMLGotoId(widget_, walk_.hrefIds[index]);
}

std::string HTML::getText(HTMLFormat format) const
{
    if (format < HTMLFormatPlain || format > HTMLFormatPretty)
        return "";
    char *text = HTMLGetText(widget_, format);
    std::string out = text ? text : "";
    free(text);
    return out;
}

void HTML::getSelectionLines(int &first, int &last) const { HTMLGetSelectionLineBreaks(widget_, &first, &last); }

void HTML::gotoLine(int lineBreak) { HTMLGotoLineBreak(widget_, lineBreak); }

void HTML::setPassiveCopy(bool passive) { HTMLSetPassiveCopyToClipboard(widget_, passive); }

void HTML::setSensitivity(bool sensitive) { HTMLSetSensitivity(widget_, sensitive); }

HTML &BuildOutputHTML::createHTML(Widget parent, HREFResolver &resolver)
{
    auto html = std::make_unique<HTML>(parent, &resolver, std::string(getPrivateLocaleDirectory()) + "/graphics");
    // The reference is taken before the move and stays valid as long as html_ keeps the object.
    HTML &view = *html;
    html_ = std::move(html);
    attach(view, resolver);
    return view;
}
