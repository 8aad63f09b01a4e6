/*
 * Routes links of the form "agent:text" to the agent registered under the name, and implements two
 * such agents. The resolver strips the name before calling an agent and puts it back on a
 * translated link, so its result can be handed to followLink and deleteLink later. The editor
 * agent turns message links into marks it owns and finds them again by the id at the end of the
 * translated text. The help agent keeps no state: its translated link carries the volume and topic
 * that following needs.
 */
#include "HREFResolver.h"

#include <cstdio>
#include <cstdlib>
#include <libintl.h>

#include "ut_support.h"

namespace {
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

// The fields of TEXT up to COUNT colons; false when fewer colons follow. REST is what is left.
bool splitFields(const std::string &text, std::size_t count, std::vector<std::string> &fields, std::string &rest)
{
    // The remainder is not split further, so a message may hold colons: with a count of 4,
    // "a.c:12:3:error:bad: x" gives the fields a.c, 12, 3 and error, and the rest "bad: x". On
    // false, FIELDS may already hold some entries.
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t colon = text.find(':', at);
        if (colon == std::string::npos)
            return false;
        fields.push_back(text.substr(at, colon - at));
        at = colon + 1;
    }
    rest = text.substr(at);
    return true;
}

std::string canonical(const std::string &path)
{
    char out[1024];
    return canonicalizePath(path.c_str(), out);
}

bool isNumber(const std::string &s)
{
    // Signs, blanks and the empty string fail, so atoi is given digits only.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}
}

std::string getHREFAgentName(const std::string &link)
{
    std::size_t colon = link.find(':');
    return colon == std::string::npos ? std::string() : link.substr(0, colon);
}

void HREFResolver::registerAgent(const std::string &name, HREFAgent *agent)
{
    // Inserting at the front makes find, which stops at its first match, pick the latest
    // registration of a name.
    agents_.insert(agents_.begin(), Registration{name, agent});
}

const HREFResolver::Registration *HREFResolver::find(const std::string &link, std::string &rest) const
{
    std::size_t colon = link.find(':');
    if (colon == std::string::npos)
        return nullptr;
    rest = link.substr(colon + 1);
    for (const Registration &r : agents_)
        if (link.compare(0, colon, r.name) == 0 && r.name.size() == colon)
            return &r;
    return nullptr;
}

bool HREFResolver::translateLink(const std::string &link, std::string &out) const
{
    std::string rest, translated;
    const Registration *r = find(link, rest);
    if (!r || !r->agent->translateLink(rest, translated))
        return false;
    out = r->name + ":" + translated;
    return true;
}

bool HREFResolver::followLink(const std::string &link) const
{
    std::string rest;
    const Registration *r = find(link, rest);
    return r && r->agent->followLink(rest);
}

void HREFResolver::deleteLink(const std::string &link) const
{
    std::string rest;
    if (!find(link, rest))
        return;
    // Unlike following, deletion goes past the newest agent: the link may have been translated by
    // one that a later registration of the same name now hides.
    std::string name = getHREFAgentName(link);
    for (const Registration &r : agents_)
        if (r.name == name)
            r.agent->deleteLink(rest);
}

void EditorMark::changeType(int newType)
{
    type = newType;
    control_.changeMarkType(markId, newType);
}

EditorHREFAgent::EditorHREFAgent(EditorMarkControl &editor, const std::string &imageDir, unsigned long errorColour)
    : editor_(editor)
{
    // The glyphs are added before their indices are asked for, because markTypeToIx gives -1 for a
    // type the editor does not know.
    editor_.addTermGlyph("error", "", std::nullopt);
    editor_.addTermGlyph("currentError", imageDir + "/error", errorColour);
    errorType = editor_.markTypeToIx("error");
    currentErrorType = editor_.markTypeToIx("currentError");
}

// Destroying marks_ runs the mark destructors, which call the editor, so the editor control must
// outlive this agent.
EditorHREFAgent::~EditorHREFAgent() = default;

bool EditorHREFAgent::translateLink(const std::string &text, std::string &out)
{
    std::vector<std::string> f;
    std::string message;
    if (!splitFields(text, 4, f, message) || f[0].empty() || !isNumber(f[1]) || !isNumber(f[2]) || f[3].empty())
        return false;
    int type = editor_.markTypeToIx(f[3]);
    if (type < 0)
        return false;
    std::string path = canonical(f[0]);
    std::unique_ptr<EditorMark> made = editor_.addMark(path, std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), type,
                                                       message);
    // The id is read out first because made is null once it has moved into the map.
    const int id = made->markId;
    if (id < 0)
        return false;
    marks_[id] = std::move(made);
    out = path + ":" + std::to_string(id);
    return true;
}

EditorMark *EditorHREFAgent::linkToMark(const std::string &text) const
{
    // Only the digits after the last colon count; the path before them is not compared.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || !isNumber(text.substr(colon + 1)))
        return nullptr;
    auto found = marks_.find(std::atoi(text.c_str() + colon + 1));
    return found == marks_.end() ? nullptr : found->second.get();
}

bool EditorHREFAgent::followLink(const std::string &text)
{
    // Runs before the lookup, so the output becomes current even when the link has no mark.
    if (onFollow_)
        onFollow_();
    EditorMark *mark = linkToMark(text);
    if (!mark)
        return false;
    // The old mark is demoted before the new one is promoted. If the same link is followed twice,
    // the reverse order would leave its mark shown as an ordinary error.
    if (currentMark)
        currentMark->changeType(errorType);
    mark->changeType(currentErrorType);
    mark->gotoMark(1);
    currentMark = mark;
    return true;
}

void EditorHREFAgent::deleteLink(const std::string &text)
{
    EditorMark *mark = linkToMark(text);
    if (!mark)
        return;
    // currentMark does not own its mark, so it is cleared before the erase destroys the object and
    // with it the editor's mark.
    if (mark == currentMark)
        currentMark = nullptr;
    marks_.erase(mark->markId);
}

bool HelpHREFAgent::translateLink(const std::string &link, std::string &out)
{
    std::vector<std::string> f;
    std::string rest;
    if (!splitFields(link, 2, f, rest))
        return false;
    std::string volume = canonical(f[0]);
    std::size_t dot = volume.rfind('.');
    if (dot == std::string::npos || volume.compare(dot + 1, std::string::npos, "sdl") != 0) {
        printf(text("Invalid Help Volume %s\n,not found"), volume.c_str());
        fflush(stdout);
        return false;
    }
    // The closing colon is needed: followLink splits off two fields and fails without a second
    // colon. Text after the topic is dropped.
    out = volume + ":" + f[1] + ":";
    return true;
}

bool HelpHREFAgent::followLink(const std::string &link)
{
    std::vector<std::string> f;
    std::string rest;
    if (!splitFields(link, 2, f, rest))
        return false;
    help_.showTopic(text("Error Messages : Help"), f[0], f[1]);
    return true;
}
