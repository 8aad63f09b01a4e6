// The link to the editor server "scribed" (service "orx_scribed"): found or started through the
// service manager, every request one message named "ES<request>", the server's notices turned
// into calls on the link and on the tool registry.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HREFResolver.h"
#include "Tool.h"
#include "WindowLayout.h"
#include "surrogate.h"

class HotKeys;
class Notifier;
class ToolBBButton;
class ToolButton;
struct VerbSense;
struct FilePositions {
    std::string file;
    int pos[6] = {};
    std::string text;
};

// A menu the editor adds to its menu bar: LABEL over the chain of BUTTONS.
struct MenuBarItem {
    std::string label;
    const ToolButton *buttons = nullptr;
    int value = 0;
};

// An object of the caller's that the editor answers about; only its address travels.
struct LinenoCallback;

class Bs_editorcontrol;

class EditSurrogate : public Surrogate {
public:
    EditSurrogate(Notifier *notifier, Bs_editorcontrol &control);
    const char *svc_name() override { return "orx_scribed"; }
    int protocol_version() override { return 1; }
    void rude_disconnect() override;

    // One-way request NAME with the fields that FILL adds.
    void tell(const char *name, const std::function<void(MsgSnd &)> &fill = {});
    // Request NAME with a reply of the same name: its first int, else FALLBACK.
    int ask(const char *name, int fallback, const std::function<void(MsgSnd &)> &fill = {});
    // Request NAME and its reply, whatever the reply's name; false when none came.
    bool exchange(const char *name, MsgRcv &reply, const std::function<void(MsgSnd &)> &fill = {});

private:
    Bs_editorcontrol &control_;
};

class Bs_editorcontrol : public EditorControl, public EditorMarkControl {
public:
    using AnswerProc = std::function<void(int answer)>;
    enum StartResult { started = 0, connect_failed = 4, no_directory = 5 };

    // Connects to SERVICE (null: "orx_scribed"), auto-starting DIRECTORY/scribed with this
    // process's environment. On failure ERROR_TEXT gets the messaging library's reason. After a
    // successful start the build verbs and BUTTONS are announced.
    int startup(Notifier *notifier, const char *service, const char *directory, std::string *errorText,
                ToolBBButton *buttons);
    void setHotKeys(const HotKeys &keys);
    // Where a new window of WIDGET's size goes: the next place of a cascade.
    bool windowPlacement(Widget widget, short *x, short *y) { return cascade_.place(widget, x, y); }
    void sensitivity(const VerbSense *table);
    void addBBButton(const ToolBBButton &button);
    // Asks about unsaved edits with LABELS; true when the editor asks the user, whose answer
    // then reaches ANSWER.
    bool hasUnsavedEdits(const std::vector<std::string> &labels, AnswerProc answer);
    // True when everything is saved; the user's answer, when the editor asks, reaches ANSWER.
    bool saveAllIfSafe(const std::vector<std::string> &labels, AnswerProc answer);
    void unsavedEditsCallback(int answer);
    void saveAllFiles();
    bool saveAllFilesSync();
    bool saveAllWrappedEditorFilesSync();
    // Disconnects and drops the link; requests after it do nothing and answer their defaults.
    void shutDown();

    // The other requests of the editor's protocol, each the message "ES<name>".
    void onEditorStart(const char *first, const char *second);
    void addFile(const char *file);
    void addMenuBarItem(const MenuBarItem &item);
    void showOptions();
    void loadFile(const char *file);
    void resetEditorView(const char *file);
    bool fileInEditor(const char *file);
    int saveFile(const char *file);  // 2 when there is no answer
    int reloadFile(const char *file, unsigned char flag);
    void minimizeWindows();
    void maximizeWindows();
    bool isToolRegistered(const char *tool);
    void gotoLineno(const char *file, int line, unsigned char flag);
    void getSelectionLineno(LinenoCallback *callback);
    void postNotification(const char *text, int value, void *pointer);
    void browseMode(unsigned char on);
    // Without a link: 0, and every field of AREA all ones.
    int getActiveWindow(XRectangle *area);
    void setActiveWindow(const XRectangle *area);
    int newEditorMarker(int kind);  // -1 when there is no answer
    void deleteEditorMarker(int marker);
    void editorMarkerSetLocation(int marker, const char *file, int line, int column, unsigned char first,
                                 unsigned char second);
    void editorMarkerDeleteMark(int marker);

    // The server's notices about files and the link; the build GUI takes no action on them.
    virtual void fileLoaded(const char *) {}
    virtual void fileDestroyed(const char *) {}
    virtual void fileSaved(const char *) {}
    virtual void fileModified(const char *) {}
    virtual void fileDeleted(const char *) {}
    virtual void rude_disconnect() {}

    // EditorControl
    bool hasSurrogate() const override { return surrogate_ != nullptr; }
    void sendToolRegister(const char *name) override;
    void sendToolDeregister(const char *name) override;
    void sendPerformVerb(void *clientData, const char *verb, FilePositions *positions) override;

    // EditorMarkControl
    void addTermGlyph(const std::string &name, const std::string &image, std::optional<unsigned long> colour) override;
    int markTypeToIx(const std::string &type) override;
    std::unique_ptr<EditorMark> addMark(const std::string &path, int line, int column, int typeIx,
                                        const std::string &text) override;
    void changeMarkType(int mark, int typeIx) override;
    void gotoMark(int mark, int flag) override;
    void deleteMark(int mark) override;

    ~Bs_editorcontrol() override;

private:
    // Through the link when there is one.
    void tell(const char *name, const std::function<void(MsgSnd &)> &fill = {});
    int ask(const char *name, int fallback, const std::function<void(MsgSnd &)> &fill = {});

    std::unique_ptr<EditSurrogate> surrogate_;
    AnswerProc answer_;
    WindowCascade cascade_;
};
