// Links of the build output: "agent:text". The resolver hands the text to the agent registered
// under the name: it translates a link when the document is built, follows it when the user
// activates it and deletes what it made when the document goes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HREFAgent {
public:
    virtual ~HREFAgent() = default;
    // The translated text, or false for no link.
    virtual bool translateLink(const std::string &text, std::string &out) = 0;
    virtual bool followLink(const std::string &text) = 0;
    virtual void deleteLink(const std::string &text) = 0;
};

// The agent name of LINK: the text before its first ":"; empty when it has none.
std::string getHREFAgentName(const std::string &link);

class HREFResolver {
public:
    // A later registration of NAME wins; the agent is not owned.
    void registerAgent(const std::string &name, HREFAgent *agent);
    bool translateLink(const std::string &link, std::string &out) const;
    bool followLink(const std::string &link) const;
    // Every agent registered under the name deletes.
    void deleteLink(const std::string &link) const;

private:
    struct Registration {
        std::string name;
        HREFAgent *agent;
    };
    const Registration *find(const std::string &link, std::string &rest) const;
    std::vector<Registration> agents_;  // newest first
};

class EditorMark;

// What the editor link offers to the editor agent.
class EditorMarkControl {
public:
    virtual ~EditorMarkControl() = default;
    // COLOUR: the glyph's highlight pixel, none for a glyph without one.
    virtual void addTermGlyph(const std::string &name, const std::string &image,
                              std::optional<unsigned long> colour) = 0;
    // -1 for a mark type the editor does not know.
    virtual int markTypeToIx(const std::string &type) = 0;
    // The new mark, holding the id -1 when the editor refused it.
    virtual std::unique_ptr<EditorMark> addMark(const std::string &path, int line, int column, int typeIx,
                                                const std::string &text) = 0;
    // What a mark sends about itself.
    virtual void changeMarkType(int mark, int typeIx) = 0;
    virtual void gotoMark(int mark, int flag) = 0;
    virtual void deleteMark(int mark) = 0;
};

// One mark placed in the editor: its type index and the server's id for it. The mark leaves the
// editor when the object goes.
class EditorMark {
public:
    EditorMark(EditorMarkControl &control, int type, int markId)
        : type(type), markId(markId), control_(control)
    {
    }
    ~EditorMark() { control_.deleteMark(markId); }
    EditorMark(const EditorMark &) = delete;
    EditorMark &operator=(const EditorMark &) = delete;
    void changeType(int newType);
    void gotoMark(int flag) { control_.gotoMark(markId, flag); }

    int type;
    const int markId;

private:
    EditorMarkControl &control_;
};

// "editor" links: path:line:column:mark type:message become editor marks ("path:mark id").
class EditorHREFAgent : public HREFAgent {
public:
    // IMAGE_DIR holds the image of the current error; ERROR_COLOR is its colour.
    EditorHREFAgent(EditorMarkControl &editor, const std::string &imageDir, unsigned long errorColour);
    ~EditorHREFAgent() override;
    bool translateLink(const std::string &text, std::string &out) override;
    bool followLink(const std::string &text) override;
    void deleteLink(const std::string &text) override;
    // Called when a link is followed: the output whose links the agent serves becomes current.
    void setOnFollow(std::function<void()> onFollow) { onFollow_ = std::move(onFollow); }

private:
    // The mark of a link's text, or null.
    EditorMark *linkToMark(const std::string &text) const;
    EditorMarkControl &editor_;
    int errorType, currentErrorType;
    std::map<int, std::unique_ptr<EditorMark>> marks_;  // by id
    EditorMark *currentMark = nullptr;
    std::function<void()> onFollow_;
};

// What the help agent needs: the quick help on a topic of a volume.
class QuickHelp {
public:
    virtual ~QuickHelp() = default;
    virtual void showTopic(const std::string &title, const std::string &volume, const std::string &topic) = 0;
};

// "help" links: volume:topic: become "<canonical volume>:<topic>:"; following opens the
// quick help "Error Messages : Help" on the topic.
class HelpHREFAgent : public HREFAgent {
public:
    explicit HelpHREFAgent(QuickHelp &help) : help_(help) {}
    bool translateLink(const std::string &text, std::string &out) override;
    bool followLink(const std::string &text) override;
    void deleteLink(const std::string &) override {}

private:
    QuickHelp &help_;
};
