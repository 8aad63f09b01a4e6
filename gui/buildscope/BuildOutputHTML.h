// The build output as one growing HTML document: text escaped, each newline a paragraph mark,
// compiler messages wrapped in editor links, the compilers' own HTML blocks passed with only
// their own tags; beside it the output as plain text, the lines as the build printed them; and
// the walk to the next and previous error link.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <vector>

#include "HTMLLinkWalk.h"

class HREFResolver;
class HTML;
struct sr_pattern;

// The HTML view as the build output uses it.
class BuildOutputView {
public:
    virtual ~BuildOutputView() = default;
    virtual void setText(const std::string &document) = 0;
    // Shows the grown DOCUMENT (and repaints).
    virtual void overlayText(const std::string &document) = 0;
    // The document's links, read when needed; null while the view has no document.
    virtual HTMLLinkWalk *links() = 0;
    // Whether the link walk wraps; kept from document to document.
    virtual void setWrap(bool wrap) = 0;
    // The HTML widget, none before it exists.
    virtual Widget getWidget() const = 0;
};

// What the build output needs of its window.
class BuildOutputOwner {
public:
    virtual ~BuildOutputOwner() = default;
    virtual void warn(const std::string &text) = 0;
    virtual void bell(int volume) = 0;
    // The directory of the current build, empty before the first.
    virtual std::string buildDirectory() = 0;
};

class BuildOutputHTML {
public:
    enum EboPatternActions { link = 0, drop = 1, directory = 2, resetDirectory = 3, endLine = 4 };

    // The output of OWNER, shown once createHTML made its view.
    explicit BuildOutputHTML(BuildOutputOwner &owner);
    // Shown in a VIEW of its own, its links resolved by RESOLVER.
    BuildOutputHTML(BuildOutputOwner &owner, BuildOutputView &view, HREFResolver &resolver);
    ~BuildOutputHTML();

    // The HTML view on PARENT (kept by the output) with its links resolved by RESOLVER, and
    // the patterns compiled and registered; once.
    HTML &createHTML(Widget parent, HREFResolver &resolver);
    BuildOutputHTML(const BuildOutputHTML &) = delete;
    BuildOutputHTML &operator=(const BuildOutputHTML &) = delete;

    void registerPattern(const std::string &pattern, EboPatternActions action);
    // One output line (normally with its newline); true when anything was appended to the
    // document. The plain text gets the line as it is.
    bool processLine(const std::string &line);
    void appendText(const std::string &text);
    // TEXT (the window's own lines around the build's) to the plain text, on a line of its own.
    void appendPlainLines(const std::string &text);
    void stuffCharacter(char c);
    bool makeSourceHREF(const char *file, const char *line, const char *column, const std::string &message);
    bool translateLink(const std::string &link);
    // Forgets the document, its links (the resolver deletes them), the plain text and the block
    // and directory.
    void reset();
    void clearRefs();
    void update();
    void nextError();
    void previousError();
    int getHREFCount();
    void setWrap(bool wrap)
    {
        if (view_)
            view_->setWrap(wrap);
    }
    Widget getWidget() const { return view_ ? view_->getWidget() : nullptr; }
    const std::string &document() const { return document_; }
    const std::string &plainText() const { return plain_; }

private:
    struct Pattern;
    void attach(BuildOutputView &view, HREFResolver &resolver);
    void processBlockLine(const std::string &line);
    bool matches(const sr_pattern *pattern, const std::string &line) const;
    void walkToError(const std::string *(HTMLLinkWalk::*step)(), bool (*atEnd)(int noted, int count),
                     const char *message);

    BuildOutputOwner &owner_;
    BuildOutputView *view_ = nullptr;
    HREFResolver *resolver_ = nullptr;
    std::unique_ptr<BuildOutputView> html_;  // the view that createHTML made
    std::vector<Pattern> patterns_;
    // The start and end lines of HTML blocks, shared by all outputs, compiled again by each.
    static sr_pattern *htmlPattern;
    static sr_pattern *endHtmlPattern;
    bool inHtmlBlock = false;
    bool appended_ = false;
    bool hasDirectory_ = false;
    std::string directory_;
    std::string document_;
    std::string plain_;
};
