/*
 * Escapes build output line by line into one growing HTML document and turns compiler messages
 * into links. attach compiles the patterns; processLine then sends each line either through that
 * table or, inside a compiler's HTML block, through processBlockLine, and both end in appendText.
 * A directory line changes the state that later relative file names are completed with. update
 * hands the grown document to the view, whose link walk serves the error stepping and the deletion
 * of links.
 */
#include "BuildOutputHTML.h"

#include <libintl.h>

#include "HREFResolver.h"
#include "sr.h"

namespace {
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

constexpr std::size_t message_limit = 255;
// Its 14 characters are the count that clientImageTag compares, so the two must change together.
const char *const client_image_prefix = "KTRX-internal-";

const struct {
    const char *pattern;
    BuildOutputHTML::EboPatternActions action;
} message_patterns[] = {
    {"^\"[^\"]*$f\", line [0-9]+$l:", BuildOutputHTML::link},
    {"^\\([^)]*$p\\)([^:]*:\n)$f", BuildOutputHTML::directory},
    {"^:\\([^)]*\\)[^\n]*\n", BuildOutputHTML::resetDirectory},
    {"^[^:]+: Fatal error.+: [^,]*$f, line [0-9]+$l:", BuildOutputHTML::link},
    {"^[^,]+$f, line [0-9]+$l, char [0-9]+$c:error:", BuildOutputHTML::link},
    {"^[^,]+$f, line [0-9]+$l, char [0-9]+$c:syntax error:", BuildOutputHTML::link},
    {"^[^,]+$f, line [0-9]+$l, char [0-9]+$c:warning:", BuildOutputHTML::link},
};

// Maps 'a' to entry 0, so 'f' reads entry 5. The registers are global to the matcher, so they must
// be read before the next search; null means nothing was assigned.
const char *reg(char letter) { return Sr_assign[letter - 'a']; }

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Skips blanks and tabs from AT.
std::size_t skipSpace(const std::string &s, std::size_t at)
{
    while (at < s.size() && isSpace(s[at]))
        ++at;
    return at;
}

// At AT: KEYWORD, optional blanks, "=", optional blanks and a quoted value; the value and the
// position after its closing quote, or false.
bool quotedAttribute(const std::string &s, std::size_t &at, const char *keyword, std::string &value)
{
    // AT moves only on success, so a caller can try an optional attribute and carry on from the
    // old position.
    std::string key = keyword;
    if (s.compare(at, key.size(), key) != 0)
        return false;
    std::size_t p = skipSpace(s, at + key.size());
    if (p >= s.size() || s[p] != '=')
        return false;
    p = skipSpace(s, p + 1);
    if (p >= s.size() || s[p] != '"')
        return false;
    std::size_t end = s.find('"', p + 1);
    if (end == std::string::npos)
        return false;
    value = s.substr(p + 1, end - p - 1);
    at = end + 1;
    return true;
}

// The client-image tag at AT ("<IMG SRC=\"KTRX-internal-...\"" with an optional ALT, then ">"):
// its length, or 0.
std::size_t clientImageTag(const std::string &s, std::size_t at)
{
    std::size_t p = at + 4;
    if (s.compare(at, 4, "<IMG") != 0 || p >= s.size() || !isSpace(s[p]))
        return 0;
    std::string src, alt;
    p = skipSpace(s, p);
    // An angle bracket inside the value refuses the tag, as the tag is later copied unescaped into
    // the document.
    if (!quotedAttribute(s, p, "SRC", src) || src.compare(0, 14, client_image_prefix) != 0 ||
        src.find_first_of("<>") != std::string::npos)
        return 0;
    // ALT is tried on a copy of the position. If it is malformed, p stays behind SRC, the next
    // character is not ">" and the result is 0.
    std::size_t q = skipSpace(s, p);
    if (quotedAttribute(s, q, "ALT", alt) && alt.find_first_of("<>") == std::string::npos)
        p = q;
    p = skipSpace(s, p);
    // For <IMG SRC="KTRX-internal-a"> at 0 the ">" stands at 26, which gives a length of 27.
    return p < s.size() && s[p] == '>' ? p + 1 - at : 0;
}
}

struct BuildOutputHTML::Pattern {
    sr_pattern *compiled;
    std::string text;
    EboPatternActions action;
};

sr_pattern *BuildOutputHTML::htmlPattern = nullptr;
sr_pattern *BuildOutputHTML::endHtmlPattern = nullptr;

BuildOutputHTML::BuildOutputHTML(BuildOutputOwner &owner) : owner_(owner) {}

BuildOutputHTML::BuildOutputHTML(BuildOutputOwner &owner, BuildOutputView &view, HREFResolver &resolver)
    : owner_(owner)
{
    attach(view, resolver);
}

// Call it once per object: a second call would append the whole message table to patterns_ again.
void BuildOutputHTML::attach(BuildOutputView &view, HREFResolver &resolver)
{
    view_ = &view;
    resolver_ = &resolver;
    Sr_eol = '\n';
    sr_free_re(htmlPattern);
    sr_free_re(endHtmlPattern);
    htmlPattern = sr_compile("^[ \t]*\\<HTML\\>[ \t]*\n");
    endHtmlPattern = sr_compile("^[ \t]*\\</HTML\\>[ \t]*\n");
    for (const auto &p : message_patterns)
        registerPattern(p.pattern, p.action);
}

// The two static block patterns are left alone because other outputs may still be using them.
BuildOutputHTML::~BuildOutputHTML()
{
    for (Pattern &p : patterns_)
        sr_free_re(p.compiled);
}

void BuildOutputHTML::registerPattern(const std::string &pattern, EboPatternActions action)
{
    // A pattern registered later is tried later. One that did not compile stays in the list as
    // null and processLine passes over it.
    patterns_.push_back(Pattern{sr_compile(pattern.c_str()), pattern, action});
}

bool BuildOutputHTML::matches(const sr_pattern *pattern, const std::string &line) const
{
    const char *start;
    return sr_search(pattern, line.c_str(), &start) >= 0;
}

void BuildOutputHTML::appendText(const std::string &text)
{
    // Empty text must not set appended_, since processLine returns that flag and the window
    // repaints on it.
    if (text.empty())
        return;
    document_ += text;
    appended_ = true;
}

void BuildOutputHTML::stuffCharacter(char c)
{
    switch (c) {
    case '\n': appendText("<p>"); break;
    case '&': appendText("&amp;"); break;
    case '<': appendText("&lt;"); break;
    case '>': appendText("&gt;"); break;
    default: appendText(std::string(1, c));
    }
}

void BuildOutputHTML::appendPlainLines(const std::string &text)
{
    // Closes an unfinished line first: "abc" followed by "Done\n" becomes "abc\nDone\n".
    if (!plain_.empty() && plain_.back() != '\n')
        plain_ += '\n';
    plain_ += text;
}

bool BuildOutputHTML::processLine(const std::string &line)
{
    // The plain text takes the line before any pattern can drop or rewrite it.
    plain_ += line;
    appended_ = false;
    if (inHtmlBlock) {
        if (matches(endHtmlPattern, line))
            inHtmlBlock = false;
        else if (!matches(htmlPattern, line))
            processBlockLine(line);
        return appended_;
    }
    if (matches(htmlPattern, line)) {
        appendText(line);
        inHtmlBlock = true;
        return appended_;
    }
    if (matches(endHtmlPattern, line)) {
        appendText(line);
        return appended_;
    }
    // Each pattern searches from the end of the previous match, so "^" means the start of what is
    // left, not of the line. Text before a match and after the last one is escaped and shown.
    std::size_t scan = 0;
    for (const Pattern &p : patterns_) {
        const char *start;
        const char *from = line.c_str() + scan;
        int length = p.compiled ? sr_search(p.compiled, from, &start) : -1;
        if (length < 0)
            continue;
        // start points into the line's own buffer, so the offset counts from the line's beginning
        // even when scan is not 0.
        std::size_t matchAt = start - line.c_str();
        for (std::size_t i = scan; i < matchAt; ++i)
            stuffCharacter(line[i]);
        std::string matched = line.substr(matchAt, length);
        scan = matchAt + length;
        switch (p.action) {
        case link: {
            // The message is read ahead without moving scan, so it goes into the link and is still
            // shown as text after it.
            std::size_t m = skipSpace(line, scan);
            std::string message = line.substr(m, message_limit);
            if (!message.empty() && message.back() == '\n')
                message.pop_back();
            // On success the opening anchor is already in the document, which is why the closing
            // one depends on the result.
            bool linked = makeSourceHREF(reg('f'), reg('l'), reg('c'), message);
            for (char c : matched)
                stuffCharacter(c);
            if (linked)
                appendText("</A>");
            break;
        }
        case directory: {
            hasDirectory_ = reg('p') != nullptr;
            directory_ = reg('p') ? reg('p') : "";
            std::string name = reg('f') ? reg('f') : "";
            std::size_t dot = name.rfind('.');
            // "(/src)main.o:" sets the directory to /src and shows nothing, while "(/src)all:"
            // shows "all:". An empty name is allowed here, as name[0] is then the terminating
            // zero.
            if (name[0] == '-' || (dot != std::string::npos && (name.compare(dot, std::string::npos, ".o:\n") == 0 ||
                                                                name.compare(dot, std::string::npos, ".c:\n") == 0 ||
                                                                name.compare(dot, std::string::npos, ".cc:\n") == 0 ||
                                                                name.compare(dot, std::string::npos, ".a:\n") == 0)))
                return appended_;
            for (char c : name)
                stuffCharacter(c);
            break;
        }
        // The matched text is not shown. Relative names fall back to the owner's build directory
        // in translateLink.
        case resetDirectory:
            hasDirectory_ = false;
            directory_.clear();
            break;
        case endLine:
            return appended_;
        default:
            break;
        }
    }
    for (std::size_t i = scan; i < line.size(); ++i)
        stuffCharacter(line[i]);
    return appended_;
}

// A line inside a compiler's HTML block: its PRE, anchor and client-image tags pass (anchors
// translated, an anchor that is not translated left out); any other "<" is shown as text.
void BuildOutputHTML::processBlockLine(const std::string &line)
{
    static const char *const plain_tags[] = {"<PRE>", "</PRE>", "</A>"};
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t lt = line.find('<', at);
        // Text between tags is copied unescaped because it is already HTML, entities included.
        appendText(line.substr(at, lt == std::string::npos ? std::string::npos : lt - at));
        if (lt == std::string::npos)
            return;
        at = lt;
        std::size_t tag = 0;
        for (const char *plain : plain_tags)
            if (line.compare(lt, std::char_traits<char>::length(plain), plain) == 0)
                tag = std::char_traits<char>::length(plain);
        if (!tag)
            tag = clientImageTag(line, lt);
        if (tag) {
            appendText(line.substr(lt, tag));
            at = lt + tag;
            continue;
        }
        std::string target;
        std::size_t p = skipSpace(line, lt + 2);
        // Testing "<A" first ensures that p lies within the line before quotedAttribute compares
        // there; p > lt + 2 demands a blank after the A.
        if (line.compare(lt, 2, "<A") == 0 && p > lt + 2 && quotedAttribute(line, p, "HREF", target) &&
            (p = skipSpace(line, p)) < line.size() && line[p] == '>') {
            translateLink(target);
            at = p + 1;
            continue;
        }
        // Moving on by one character shows the rest of the tag as text and guarantees that the
        // loop ends.
        appendText("&lt;");
        at = lt + 1;
    }
}

bool BuildOutputHTML::makeSourceHREF(const char *file, const char *line, const char *column,
                                     const std::string &message)
{
    if (!file)
        return false;
    std::string link = "editor:";
    if (file[0] != '/' && hasDirectory_) {
        link += directory_;
        if (directory_ != "/")
            link += "/";
    }
    link += std::string(file) + ":" + (line ? line : "1") + ":" + (column ? column : "1") + ":error:" + message;
    return translateLink(link);
}

bool BuildOutputHTML::translateLink(const std::string &link)
{
    std::string full = link;
    std::size_t colon = link.find(':');
    // Completes a relative target after the scheme: editor:main.c:3 in build directory /w becomes
    // editor:/w/main.c:3. A link without a colon is passed on as it is.
    if (colon != std::string::npos && link[colon + 1] != '/')
        full = link.substr(0, colon + 1) + (hasDirectory_ ? directory_ : owner_.buildDirectory()) + "/" +
               link.substr(colon + 1);
    std::string translated;
    // The result is placed between quotes in a tag, so one holding a quote or angle bracket is
    // refused and nothing is appended.
    if (!resolver_ || !resolver_->translateLink(full, translated) || translated.find_first_of("\"<>") != std::string::npos)
        return false;
    appendText("<A HREF=\"" + translated + "\">");
    return true;
}

void BuildOutputHTML::clearRefs()
{
    if (HTMLLinkWalk *walk = view_ ? view_->links() : nullptr)
        for (const std::string &target : walk->targets())
            resolver_->deleteLink(target);
}

void BuildOutputHTML::reset()
{
    inHtmlBlock = false;
    hasDirectory_ = false;
    directory_.clear();
    // Must come before the view is emptied, because the targets to delete are read from the
    // document it still shows.
    clearRefs();
    document_.clear();
    plain_.clear();
    if (view_)
        view_->setText("");
}

void BuildOutputHTML::update()
{
    if (view_ && !document_.empty())
        view_->overlayText(document_);
}

int BuildOutputHTML::getHREFCount()
{
    // -1 means there is no document to count in, so callers test for more than 0.
    HTMLLinkWalk *walk = view_ ? view_->links() : nullptr;
    return walk ? walk->count() : -1;
}

// Steps until it meets an "editor" link and follows it, passing over links of other agents. atEnd
// judges the index from before the step, so the walk stops at the boundary even when no editor
// link exists: with three links, forward, at index 2.
void BuildOutputHTML::walkToError(const std::string *(HTMLLinkWalk::*step)(), bool (*atEnd)(int noted, int count),
                                  const char *message)
{
    HTMLLinkWalk *walk = view_ ? view_->links() : nullptr;
    if (!walk)
        return;
    walk->setWrap(true);
    // The blank replaces the message of an earlier press.
    owner_.warn(" ");
    for (;;) {
        int noted = walk->getCurrentIndex();
        const std::string *target = (walk->*step)();
        if (!target || atEnd(noted, walk->count())) {
            owner_.warn(text(message));
            owner_.bell(10);
            return;
        }
        if (getHREFAgentName(*target) == "editor") {
            resolver_->followLink(*target);
            return;
        }
    }
}

void BuildOutputHTML::nextError()
{
    walkToError(&HTMLLinkWalk::nextWrapLink, [](int noted, int count) { return noted == count - 1; },
                "No Next error; press Next again to advance to first item");
}

void BuildOutputHTML::previousError()
{
    // Index -1 counts as the beginning, just like the first link.
    walkToError(&HTMLLinkWalk::previousWrapLink, [](int noted, int) { return noted == -1 || noted == 0; },
                "No Previous error; press Prev to advance to last item");
}
