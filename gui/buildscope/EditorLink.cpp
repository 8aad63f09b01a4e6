#include "EditorLink.h"

#include <cstring>

#include "HotKeys.h"
#include "ToolButton.h"
#include "msg.h"

extern char **environ;

namespace {

int byteField(unsigned char value)
{
    return static_cast<signed char>(value);
}

}  // namespace

EditSurrogate::EditSurrogate(Notifier *notifier, Bs_editorcontrol &control)
    : Surrogate(notifier, Surrogate_AUTO_START), control_(control)
{
    decoder_register("ESunsavedEditsCallback", [this](MsgRcv *m) { control_.unsavedEditsCallback(m->p_int()); });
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
    // The build GUI takes note of the editor's file notices and does nothing with them.
    for (const char *notice : {"ESfileLoaded", "ESfileSaved", "ESfileModified", "ESfileDeleted", "ESfileDestroyed"})
        decoder_register(notice, [](MsgRcv *m) { m->ignore_rest(); });
}

void EditSurrogate::tell(const char *name, const std::function<void(MsgSnd &)> &fill)
{
    MsgSnd request(this, name);
    if (fill)
        fill(request);
    send(request);
}

int EditSurrogate::ask(const char *name, int fallback, const std::function<void(MsgSnd &)> &fill)
{
    MsgSnd request(this, name);
    if (fill)
        fill(request);
    MsgRcv reply;
    if (!send_receive(request, reply) || !reply.name() || std::strcmp(reply.name(), name) != 0)
        return fallback;
    int value = fallback;
    return reply.p_int(value) ? value : fallback;
}

Bs_editorcontrol::~Bs_editorcontrol()
{
    if (surrogate_ && surrogate_->connected())
        surrogate_->disconnect();
}

int Bs_editorcontrol::startup(Notifier *notifier, const char *service, const char *directory,
                              std::string *errorText, ToolBBButton *buttons)
{
    if (!directory)
        return no_directory;
    const std::string name = service ? service : "orx_scribed";
    const std::string program = std::string(directory) + "/scribed";
    surrogate_ = std::make_unique<EditSurrogate>(notifier, *this);
    surrogate_->auto_start_executable(program.c_str());
    surrogate_->auto_start_argv({program, name});
    for (char **e = environ; *e; ++e) {
        const char *eq = std::strchr(*e, '=');
        if (eq)
            surrogate_->auto_start_env(std::string(*e, static_cast<size_t>(eq - *e)).c_str(), eq + 1);
    }
    if (!surrogate_->connect(0, name.c_str())) {
        if (errorText && surrogate_->connect_fail_str())
            *errorText = surrogate_->connect_fail_str();
        surrogate_.reset();
        return connect_failed;
    }
    ECtoolEditorControl(this);
    static const VerbSense startSensitivity[] = {{"build.build", 1}, {"build.build-file", 1}, {nullptr, 0}};
    sensitivity(startSensitivity);
    for (ToolButton *b = buttons; b; b = b->next)
        addBBButton(static_cast<const ToolBBButton &>(*b));
    return started;
}

void Bs_editorcontrol::setHotKeys(const HotKeys &keys)
{
    surrogate_->tell("ESsetHotKeys", [&](MsgSnd &m) {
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
    while (table[count].verb)
        ++count;
    surrogate_->tell("ESsensitivity", [&](MsgSnd &m) {
        m.p_int(count);
        for (int i = 0; i < count; ++i) {
            m.p_zstr(table[i].verb);
            m.p_int(byteField(table[i].sensitive));
        }
    });
}

void Bs_editorcontrol::addBBButton(const ToolBBButton &b)
{
    surrogate_->tell("ESaddBBButton", [&](MsgSnd &m) {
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
    answer_ = std::move(answer);
    int result = surrogate_->ask("EShasUnsavedEdits", 0, [&](MsgSnd &m) {
        m.p_int(static_cast<int>(labels.size()));
        for (const std::string &label : labels)
            m.p_zstr(label.c_str());
    });
    return (result & 0xff) != 0;
}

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
    surrogate_->tell("ESsaveAllFiles");
}

void Bs_editorcontrol::sendToolRegister(const char *name)
{
    surrogate_->tell("EStoolRegister", [&](MsgSnd &m) { m.p_zstr(name); });
}

void Bs_editorcontrol::sendToolDeregister(const char *name)
{
    surrogate_->tell("EStoolDeregister", [&](MsgSnd &m) { m.p_zstr(name); });
}

void Bs_editorcontrol::sendPerformVerb(void *clientData, const char *verb, FilePositions *positions)
{
    surrogate_->tell("ESperformVerb", [&](MsgSnd &m) {
        m.p_int(static_cast<int>(reinterpret_cast<intptr_t>(clientData)));
        m.p_zstr(verb);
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
    surrogate_->tell("ESaddTermGlyph", [&](MsgSnd &m) {
        m.p_zstr(name.c_str());
        m.p_zstr(image.empty() ? nullptr : image.c_str());
        m.p_int(colour.has_value());
        m.p_int(static_cast<int>(colour.value_or(0)));
    });
}

int Bs_editorcontrol::markTypeToIx(const std::string &type)
{
    return surrogate_->ask("ESmarkTypeToIx", -1, [&](MsgSnd &m) { m.p_zstr(type.c_str()); });
}

int Bs_editorcontrol::addMark(const std::string &path, int line, int column, int typeIx, const std::string &text)
{
    return surrogate_->ask("ESaddMark", -1, [&](MsgSnd &m) {
        m.p_zstr(path.c_str());
        m.p_int(line);
        m.p_int(column);
        m.p_int(typeIx);
        m.p_zstr(text.c_str());
    });
}

void Bs_editorcontrol::changeMarkType(int mark, int typeIx)
{
    surrogate_->tell("ESeditorMarkChangeType", [&](MsgSnd &m) {
        m.p_int(mark);
        m.p_int(typeIx);
    });
}

void Bs_editorcontrol::gotoMark(int mark, int flag)
{
    surrogate_->tell("ESgotoMark", [&](MsgSnd &m) {
        m.p_int(mark);
        m.p_int(flag);
    });
}

void Bs_editorcontrol::deleteMark(int mark)
{
    surrogate_->tell("ESdeleteMark", [&](MsgSnd &m) { m.p_int(mark); });
}
