/*
 * Turns the build GUI's editor calls into messages to the editor server, and the server's messages
 * back into calls. Bs_editorcontrol describes the fields of a request in a lambda and passes it to
 * its own tell or ask, which need a link made by startup; EditSurrogate then builds the message,
 * runs the lambda on it and sends it. Requests through tell get no reply, those through ask or
 * exchange wait for one. The order and width of the fields are the agreement with the server. Both
 * questions about unsaved edits share answer_, which a later notice from the server runs.
 */
#include "EditorLink.h"

#include <cstring>

#include "HotKeys.h"
#include "ToolButton.h"
#include "msg.h"

extern char **environ;

namespace {

// Widens the byte as a signed one: 1 travels as 1, but 200 as -56 and 255 as -1.
int byteField(unsigned char value)
{
    return static_cast<signed char>(value);
}

}  // namespace

EditSurrogate::EditSurrogate(Notifier *notifier, Bs_editorcontrol &control)
    : Surrogate(notifier, Surrogate_AUTO_START), control_(control)
{
    decoder_register("ESunsavedEditsCallback", [this](MsgRcv *m) { control_.unsavedEditsCallback(m->p_int()); });
    // Reads the fields in the order sendPerformVerb writes them: client data, verb, flag and, only
    // when the flag is not 0, the file, six numbers and the text. A missing string becomes an
    // empty one.
    decoder_register("ESperformVerb", [](MsgRcv *m) {
        int clientData = m->p_int();
        std::string verb = m->p_zstrdup().value_or("");
        FilePositions positions;
        bool hasPositions = m->p_int() != 0;
        if (hasPositions) {
            positions.file = m->p_zstrdup().value_or("");
            for (int &p : positions.pos)
                p = m->p_int();
            positions.text = m->p_zstrdup().value_or("");
        }
        toolPerformVerb(reinterpret_cast<void *>(static_cast<intptr_t>(clientData)), verb.c_str(),
                        hasPositions ? &positions : nullptr);
    });
    using FileNotice = void (Bs_editorcontrol::*)(const char *);
    const std::pair<const char *, FileNotice> notices[] = {
        {"ESfileLoaded", &Bs_editorcontrol::fileLoaded},     {"ESfileSaved", &Bs_editorcontrol::fileSaved},
        {"ESfileModified", &Bs_editorcontrol::fileModified}, {"ESfileDeleted", &Bs_editorcontrol::fileDeleted},
        {"ESfileDestroyed", &Bs_editorcontrol::fileDestroyed},
    };
    // The init-capture copies the member pointer, because a structured binding cannot be captured
    // by its plain name in C++17 and the handler outlives the local table.
    for (const auto &[name, notice] : notices)
        decoder_register(name, [this, notice = notice](MsgRcv *m) {
            const char *file = m->p_zstr();
            (control_.*notice)(file);
        });
}

// Passes the loss of the link to a virtual that a derived control can override. surrogate_ stays
// set, so hasSurrogate() tells that a link object exists, not that it is connected.
void EditSurrogate::rude_disconnect() { control_.rude_disconnect(); }

void EditSurrogate::tell(const char *name, const std::function<void(MsgSnd &)> &fill)
{
    MsgSnd request(this, name);
    if (fill)
        fill(request);
    send(request);
}

bool EditSurrogate::exchange(const char *name, MsgRcv &reply, const std::function<void(MsgSnd &)> &fill)
{
    MsgSnd request(this, name);
    if (fill)
        fill(request);
    // A reply without a name counts as none. The name is not compared here, because saveAllIfSafe
    // accepts two different ones.
    return send_receive(request, reply) && reply.name();
}

int EditSurrogate::ask(const char *name, int fallback, const std::function<void(MsgSnd &)> &fill)
{
    MsgRcv reply;
    // No reply, a reply of another name and a reply without a readable int all end in FALLBACK, so
    // a caller picks one that it can tell from a real answer or treat like a refusal.
    if (!exchange(name, reply, fill) || std::strcmp(reply.name(), name) != 0)
        return fallback;
    int value = fallback;
    return reply.p_int(value) ? value : fallback;
}

// Disconnects first; the surrogate itself is deleted afterwards, when the member goes. After
// shutDown the pointer is null and nothing is left to do.
Bs_editorcontrol::~Bs_editorcontrol()
{
    if (surrogate_ && surrogate_->connected())
        surrogate_->disconnect();
}

int Bs_editorcontrol::startup(Notifier *notifier, const char *service, const char *directory,
                              std::string *errorText, ToolBBButton *buttons)
{
    // Tested before anything is created, so a null directory leaves surrogate_ as it was.
    if (!directory)
        return no_directory;
    const std::string name = service ? service : "orx_scribed";
    const std::string program = std::string(directory) + "/scribed";
    surrogate_ = std::make_unique<EditSurrogate>(notifier, *this);
    surrogate_->auto_start_executable(program.c_str());
    // The argument list starts with the program path, as argv[0], followed by the service name:
    // directory "/opt/x" without a service gives "/opt/x/scribed" and "orx_scribed".
    surrogate_->auto_start_argv({program, name});
    for (char **e = environ; *e; ++e) {
        const char *eq = std::strchr(*e, '=');
        // Splits at the first equals sign, so "A=b=c" becomes name "A" with value "b=c"; an entry
        // without a sign is skipped.
        if (eq)
            surrogate_->auto_start_env(std::string(*e, static_cast<size_t>(eq - *e)).c_str(), eq + 1);
    }
    if (!surrogate_->connect(0, name.c_str())) {
        // The reason is asked of the surrogate, so it has to be copied before the reset below
        // deletes that object.
        if (errorText && surrogate_->connect_fail_str())
            *errorText = surrogate_->connect_fail_str();
        // With the pointer null again, later requests do nothing or answer their fallbacks, as
        // before startup.
        surrogate_.reset();
        return connect_failed;
    }
    ECtoolEditorControl(this);
    static const VerbSense startSensitivity[] = {{"build.build", 1}, {"build.build-file", 1}, {nullptr, 0}};
    sensitivity(startSensitivity);
    // The chain is linked through ToolButton pointers and cast back without a check, so each
    // button in it must really be a ToolBBButton.
    for (ToolButton *b = buttons; b; b = b->next)
        addBBButton(static_cast<const ToolBBButton &>(*b));
    return started;
}

void Bs_editorcontrol::tell(const char *name, const std::function<void(MsgSnd &)> &fill)
{
    // Without a link FILL is not run at all, so a lambda passed here must not do work the caller
    // relies on.
    if (surrogate_)
        surrogate_->tell(name, fill);
}

int Bs_editorcontrol::ask(const char *name, int fallback, const std::function<void(MsgSnd &)> &fill)
{
    return surrogate_ ? surrogate_->ask(name, fallback, fill) : fallback;
}

void Bs_editorcontrol::shutDown()
{
    if (!surrogate_)
        return;
    if (surrogate_->connected())
        surrogate_->disconnect();
    // release() empties surrogate_ before delete_safe runs, so the unique_ptr does not delete the
    // object a second time and later requests already find no link.
    surrogate_.release()->delete_safe();
}

void Bs_editorcontrol::setHotKeys(const HotKeys &keys)
{
    tell("ESsetHotKeys", [&](MsgSnd &m) {
        // The count goes first and is followed by four fields for each key, so the array must hold
        // at least that many entries.
        m.p_int(keys.count);
        for (int i = 0; i < keys.count; ++i) {
            m.p_int(static_cast<int>(keys.keys[i].keysym));
            m.p_int(static_cast<int>(keys.keys[i].modifiers));
            m.p_zstr(keys.keys[i].verb);
            m.p_int(keys.keys[i].keycode);
        }
    });
}

void Bs_editorcontrol::sensitivity(const VerbSense *table)
{
    int count = 0;
    // The table must end with a null verb, since nothing else stops this loop. The entries are
    // counted beforehand because the count leads the message: the table in startup gives 2, and
    // one holding just the end mark gives 0.
    while (table[count].verb)
        ++count;
    tell("ESsensitivity", [&](MsgSnd &m) {
        m.p_int(count);
        for (int i = 0; i < count; ++i) {
            m.p_zstr(table[i].verb);
            m.p_int(byteField(table[i].sensitive));
        }
    });
}

void Bs_editorcontrol::addBBButton(const ToolBBButton &b)
{
    tell("ESaddBBButton", [&](MsgSnd &m) {
        m.p_zstr(b.label.c_str());
        m.p_zstr(b.toolName.c_str());
        m.p_zstr(b.helpText.c_str());
        m.p_int(byteField(b.sensitive));
        m.p_zstr(b.auxText1.c_str());
        m.p_zstr(b.auxText2.c_str());
        m.p_int(b.spacing);
        m.p_zstr(b.iconFile.c_str());
        m.p_zstr(b.verb.c_str());
        m.p_int(byteField(b.flag));
    });
}

bool Bs_editorcontrol::hasUnsavedEdits(const std::vector<std::string> &labels, AnswerProc answer)
{
    // Stored before the request goes out, so the procedure is in place whenever the user's answer
    // comes. It replaces the procedure of an earlier question, even one still waiting.
    answer_ = std::move(answer);
    int result = ask("EShasUnsavedEdits", 0, [&](MsgSnd &m) {
        m.p_int(static_cast<int>(labels.size()));
        for (const std::string &label : labels)
            m.p_zstr(label.c_str());
    });
    // Only the low byte counts as the truth value: 1 and -1 are true, 256 is false. The other
    // yes-or-no answers are read the same way.
    return (result & 0xff) != 0;
}

bool Bs_editorcontrol::saveAllIfSafe(const std::vector<std::string> &labels, AnswerProc answer)
{
    answer_ = std::move(answer);
    MsgRcv reply;
    // Uses exchange instead of ask, because the name of the reply decides how its value is read.
    const bool answered = surrogate_ && surrogate_->exchange("ESsaveAllIfSafe", reply, [&](MsgSnd &m) {
        m.p_int(static_cast<int>(labels.size()));
        for (const std::string &label : labels)
            m.p_zstr(label.c_str());
    });
    int value = 0;
    // No link, no reply or no readable value counts as not saved.
    if (!answered || !reply.p_int(value))
        return false;
    // A synchronous save says whether it saved; a question says whether edits are left.
    if (reply.is("ESsaveAllFilesSync"))
        return (value & 0xff) != 0;
    // The sense is reversed here: 0 means no edits are left and gives true, while 0 under the
    // other name means the save failed and gives false.
    if (reply.is("EShasUnsavedEdits"))
        return (value & 0xff) == 0;
    return false;
}

// Does nothing until a question has stored a procedure. The procedure stays stored after the call,
// so a second notice runs it again.
void Bs_editorcontrol::unsavedEditsCallback(int answer)
{
    if (answer_) {
        // The procedure may ask again and replace itself.
        AnswerProc proc = answer_;
        proc(answer);
    }
}

void Bs_editorcontrol::saveAllFiles()
{
    tell("ESsaveAllFiles");
}

void Bs_editorcontrol::sendToolRegister(const char *name)
{
    tell("EStoolRegister", [&](MsgSnd &m) { m.p_zstr(name); });
}

void Bs_editorcontrol::sendToolDeregister(const char *name)
{
    tell("EStoolDeregister", [&](MsgSnd &m) { m.p_zstr(name); });
}

void Bs_editorcontrol::sendPerformVerb(void *clientData, const char *verb, FilePositions *positions)
{
    tell("ESperformVerb", [&](MsgSnd &m) {
        m.p_int(static_cast<int>(reinterpret_cast<intptr_t>(clientData)));
        m.p_zstr(verb);
        // Tells the reader whether the eight fields of the positions follow; with null positions
        // this 0 is the last field.
        m.p_int(positions != nullptr);
        if (positions) {
            m.p_zstr(positions->file.c_str());
            for (int p : positions->pos)
                m.p_int(p);
            m.p_zstr(positions->text.c_str());
        }
    });
}

void Bs_editorcontrol::addTermGlyph(const std::string &name, const std::string &image,
                                    std::optional<unsigned long> colour)
{
    tell("ESaddTermGlyph", [&](MsgSnd &m) {
        m.p_zstr(name.c_str());
        // An empty image name travels as a null string, not as an empty one.
        m.p_zstr(image.empty() ? nullptr : image.c_str());
        // The flag keeps colour 0 apart from no colour: the first sends 1 and 0, the second 0 and
        // 0.
        m.p_int(colour.has_value());
        m.p_int(static_cast<int>(colour.value_or(0)));
    });
}

int Bs_editorcontrol::markTypeToIx(const std::string &type)
{
    return ask("ESmarkTypeToIx", -1, [&](MsgSnd &m) { m.p_zstr(type.c_str()); });
}

std::unique_ptr<EditorMark> Bs_editorcontrol::addMark(const std::string &path, int line, int column, int typeIx,
                                                      const std::string &text)
{
    const int id = ask("ESaddMark", -1, [&](MsgSnd &m) {
        m.p_zstr(path.c_str());
        m.p_int(line);
        m.p_int(column);
        m.p_int(typeIx);
        m.p_zstr(text.c_str());
    });
    // A mark object is returned even when the editor gave no answer; its id is then -1, so the
    // result is never null.
    return std::make_unique<EditorMark>(*this, typeIx, id);
}

void Bs_editorcontrol::changeMarkType(int mark, int typeIx)
{
    tell("ESeditorMarkChangeType", [&](MsgSnd &m) {
        m.p_int(mark);
        m.p_int(typeIx);
    });
}

void Bs_editorcontrol::gotoMark(int mark, int flag)
{
    tell("ESgotoMark", [&](MsgSnd &m) {
        m.p_int(mark);
        m.p_int(flag);
    });
}

void Bs_editorcontrol::deleteMark(int mark)
{
    tell("ESdeleteMark", [&](MsgSnd &m) { m.p_int(mark); });
}

// Waits for the reply, unlike saveAllFiles, and gives false when there is no link or no answer.
bool Bs_editorcontrol::saveAllFilesSync() { return (ask("ESsaveAllFilesSync", 0) & 0xff) != 0; }

bool Bs_editorcontrol::saveAllWrappedEditorFilesSync()
{
    return (ask("ESsaveAllWrappedEditorFilesSync", 0) & 0xff) != 0;
}

void Bs_editorcontrol::onEditorStart(const char *first, const char *second)
{
    tell("ESonEditorStart", [&](MsgSnd &m) {
        m.p_zstr(first);
        m.p_zstr(second);
    });
}

void Bs_editorcontrol::addFile(const char *file)
{
    tell("ESaddFile", [&](MsgSnd &m) { m.p_zstr(file); });
}

// The buttons in chain order, each led by its label; a null label ends the list.
void Bs_editorcontrol::addMenuBarItem(const MenuBarItem &item)
{
    tell("ESaddMenuBarItem", [&](MsgSnd &m) {
        m.p_zstr(item.label.c_str());
        m.p_int(item.value);
        // Each button adds seven fields and no count is sent, so two buttons make 2 + 14 + 1 = 17
        // fields with the closing null. An empty label is still a string and does not end the
        // list.
        for (const ToolButton *b = item.buttons; b; b = b->next) {
            m.p_zstr(b->label.c_str());
            m.p_zstr(b->verb.c_str());
            m.p_int(byteField(b->flag));
            m.p_zstr(b->helpText.c_str());
            m.p_int(byteField(b->sensitive));
            m.p_zstr(b->auxText1.c_str());
            m.p_zstr(b->auxText2.c_str());
        }
        m.p_zstr(nullptr);
    });
}

void Bs_editorcontrol::showOptions() { tell("ESshowOptions"); }

void Bs_editorcontrol::loadFile(const char *file)
{
    tell("ESloadFile", [&](MsgSnd &m) { m.p_zstr(file); });
}

void Bs_editorcontrol::resetEditorView(const char *file)
{
    tell("ESresetEditorView", [&](MsgSnd &m) { m.p_zstr(file); });
}

bool Bs_editorcontrol::fileInEditor(const char *file)
{
    // The fallback 0 makes a missing link or answer read as "not in the editor".
    return (ask("ESfileInEditor", 0, [&](MsgSnd &m) { m.p_zstr(file); }) & 0xff) != 0;
}

int Bs_editorcontrol::saveFile(const char *file)
{
    return ask("ESsaveFile", 2, [&](MsgSnd &m) { m.p_zstr(file); });
}

int Bs_editorcontrol::reloadFile(const char *file, unsigned char flag)
{
    // The answer is returned whole, without the byte mask; as in saveFile, 2 also stands for no
    // link or no answer.
    return ask("ESreloadFile", 2, [&](MsgSnd &m) {
        m.p_zstr(file);
        m.p_int(byteField(flag));
    });
}

void Bs_editorcontrol::minimizeWindows() { tell("ESminimizeWindows"); }

void Bs_editorcontrol::maximizeWindows() { tell("ESmaximizeWindows"); }

bool Bs_editorcontrol::isToolRegistered(const char *tool)
{
    return (ask("ESisToolRegistered", 0, [&](MsgSnd &m) { m.p_zstr(tool); }) & 0xff) != 0;
}

void Bs_editorcontrol::gotoLineno(const char *file, int line, unsigned char flag)
{
    tell("ESgotoLineno", [&](MsgSnd &m) {
        m.p_zstr(file);
        m.p_int(line);
        m.p_int(byteField(flag));
    });
}

void Bs_editorcontrol::getSelectionLineno(LinenoCallback *callback)
{
    tell("ESgetSelectionLineno", [&](MsgSnd &m) { m.p_int(static_cast<int>(reinterpret_cast<intptr_t>(callback))); });
}

void Bs_editorcontrol::postNotification(const char *text, int value, void *pointer)
{
    tell("ESpostNotification", [&](MsgSnd &m) {
        m.p_zstr(text);
        m.p_int(value);
        m.p_int(static_cast<int>(reinterpret_cast<intptr_t>(pointer)));
    });
}

void Bs_editorcontrol::browseMode(unsigned char on)
{
    // Sent as an unsigned byte, not widened through byteField like the other flags, so 200 stays
    // 200.
    tell("ESbrowseMode", [&](MsgSnd &m) { m.p_uchar(on); });
}

int Bs_editorcontrol::getActiveWindow(XRectangle *area)
{
    MsgRcv reply;
    if (!surrogate_) {
        if (area)
            *area = XRectangle{-1, -1, 0xffff, 0xffff};
        return 0;
    }
    // A failed exchange leaves AREA untouched, unlike the case without a link above.
    if (!surrogate_->exchange("ESgetActiveWindow", reply))
        return 0;
    int result = 0;
    XRectangle got{};
    reply.p_int(result);
    // The four fields are read into a local first, in the order setActiveWindow writes them. AREA
    // changes only when all four were readable, so the caller never sees a half-filled rectangle.
    if (area && reply.p_short(got.x) && reply.p_short(got.y) && reply.p_ushort(got.width) &&
        reply.p_ushort(got.height))
        *area = got;
    return result;
}

void Bs_editorcontrol::setActiveWindow(const XRectangle *area)
{
    if (!area)
        return;
    tell("ESsetActiveWindow", [&](MsgSnd &m) {
        m.p_short(area->x);
        m.p_short(area->y);
        m.p_ushort(area->width);
        m.p_ushort(area->height);
    });
}

int Bs_editorcontrol::newEditorMarker(int kind)
{
    return ask("ESnewEditorMarker", -1, [&](MsgSnd &m) { m.p_int(kind); });
}

void Bs_editorcontrol::deleteEditorMarker(int marker)
{
    tell("ESdeleteEditorMarker", [&](MsgSnd &m) { m.p_int(marker); });
}

// One-way, like the delete requests around it: nothing comes back, so the caller cannot tell from
// here whether the editor acted on it.
void Bs_editorcontrol::editorMarkerSetLocation(int marker, const char *file, int line, int column,
                                               unsigned char first, unsigned char second)
{
    tell("ESeditorMarkerSetLocation", [&](MsgSnd &m) {
        m.p_int(marker);
        m.p_zstr(file);
        m.p_int(line);
        m.p_int(column);
        m.p_int(byteField(first));
        m.p_int(byteField(second));
    });
}

void Bs_editorcontrol::editorMarkerDeleteMark(int marker)
{
    tell("ESeditorMarkerDeleteMark", [&](MsgSnd &m) { m.p_int(marker); });
}
