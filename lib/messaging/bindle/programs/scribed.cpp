// scribed: the editor server's stand-in. Registers its service name with the service manager,
// writes every request it gets, field by field, as one line to the file $SCRIBED_LOG (a tab
// between the name and each field, "<null>" for a null string), starting with its process id
// its arguments, file-creation mask and environment, and answers the requests that want an answer: from $SCRIBED_ANSWERS
// (lines "name value"), else "ESmarkTypeToIx" the position of a glyph added with
// "ESaddTermGlyph" (else -1), "ESaddMark" ids 1, 2, 3 ..., everything else 0.
// On SIGUSR1 it sends each line of $SCRIBED_COMMANDS to its clients as a notice:
//   ESunsavedEditsCallback ANSWER
//   ESperformVerb CLIENTDATA VERB [FILE P1 P2 P3 P4 P5 P6 TEXT]
//   any other NAME [WORD ...]: each word a string field (the file notices: ESfileLoaded FILE)
//   scribed [service-name [arguments ...]]
#include "bindle.h"
#include "gerr.h"
#include "service.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The fields of each request: s string, i int, b byte, h short, H unsigned short;
// n[...] an int count and that many groups; c[...] an int, then the group when it is not 0;
// z[...] groups, each led by its first string, up to a null string in that place.
const std::map<std::string, std::string> &requests()
{
    static const std::map<std::string, std::string> table = {
        {"ESonEditorStart", "ss"},
        {"ESaddFile", "s"},
        {"ESaddMenuBarItem", "siz[ssisiss]"},
        {"EShasUnsavedEdits", "n[s]"},
        {"ESsaveAllIfSafe", "n[s]"},
        {"ESshowOptions", ""},
        {"ESfileInEditor", "s"},
        {"ESsaveAllFiles", ""},
        {"ESsaveAllFilesSync", ""},
        {"ESsaveAllWrappedEditorFilesSync", ""},
        {"ESsaveFile", "s"},
        {"ESreloadFile", "si"},
        {"ESminimizeWindows", ""},
        {"ESmaximizeWindows", ""},
        {"ESgotoLineno", "sii"},
        {"ESnewEditorMarker", "i"},
        {"ESdeleteEditorMarker", "i"},
        {"ESeditorMarkerSetLocation", "isiiii"},
        {"ESeditorMarkerDeleteMark", "i"},
        {"ESloadFile", "s"},
        {"ESresetEditorView", "s"},
        {"ESmarkTypeToIx", "s"},
        {"ESaddTermGlyph", "ssii"},
        {"ESaddMark", "siiis"},
        {"ESdeleteMark", "i"},
        {"ESeditorMarkChangeType", "ii"},
        {"ESgotoMark", "ii"},
        {"ESaddBBButton", "sssississi"},
        {"ESsetHotKeys", "n[iisi]"},
        {"ESsensitivity", "n[si]"},
        {"ESbrowseMode", "b"},
        {"EStoolRegister", "s"},
        {"EStoolDeregister", "s"},
        {"ESisToolRegistered", "s"},
        {"ESperformVerb", "isc[siiiiiis]"},
        {"ESgetSelectionLineno", "i"},
        {"ESpostNotification", "sii"},
        {"ESgetActiveWindow", ""},
        {"ESsetActiveWindow", "hhHH"},
    };
    return table;
}

// Reads the fields of one group of the schema, appending them to the line; returns the
// position after the group, or npos when a field did not fit.
size_t read_fields(MsgRcv &m, const std::string &schema, size_t at, std::string &line, int &last_int)
{
    while (at < schema.size() && schema[at] != ']') {
        char kind = schema[at++];
        if (kind == 'n' || kind == 'c' || kind == 'z') {
            size_t close = schema.find(']', at);
            std::string group = schema.substr(at + 1, close - at - 1);
            int count = 0;
            if (kind != 'z') {
                if (!m.p_int(count))
                    return std::string::npos;
                line += "\t" + std::to_string(count);
                if (kind == 'c')
                    count = count != 0;
            }
            for (int n = 0; kind == 'z' || n < count; ++n) {
                if (!m.more() && kind != 'z')
                    return std::string::npos;
                size_t from = 0;
                if (kind == 'z') {
                    const char *lead = nullptr;
                    if (!m.p_zstr(lead))
                        return std::string::npos;
                    line += std::string("\t") + (lead ? lead : "<null>");
                    if (!lead)
                        break;
                    from = 1;
                }
                if (read_fields(m, group.substr(from), 0, line, last_int) == std::string::npos)
                    return std::string::npos;
            }
            at = close + 1;
            continue;
        }
        std::string value;
        switch (kind) {
        case 's': {
            const char *s = nullptr;
            if (!m.p_zstr(s))
                return std::string::npos;
            value = s ? s : "<null>";
            break;
        }
        case 'i':
            if (!m.p_int(last_int))
                return std::string::npos;
            value = std::to_string(last_int);
            break;
        case 'b': {
            unsigned char b = 0;
            if (!m.p_uchar(b))
                return std::string::npos;
            value = std::to_string(b);
            break;
        }
        case 'h': {
            short h = 0;
            if (!m.p_short(h))
                return std::string::npos;
            value = std::to_string(h);
            break;
        }
        case 'H': {
            unsigned short h = 0;
            if (!m.p_ushort(h))
                return std::string::npos;
            value = std::to_string(h);
            break;
        }
        }
        line += "\t" + value;
    }
    return at;
}

int signal_pipe[2] = {-1, -1};

void note_signal(int)
{
    char c = 0;
    (void)!write(signal_pipe[1], &c, 1);
}

class Scribed : public Service {
public:
    Scribed(Notifier *notifier, const char *name, int argc, char **argv) : Service(notifier, name, 1)
    {
        if (const char *path = std::getenv("SCRIBED_LOG"))
            log_.open(path, std::ios::app);
        if (const char *path = std::getenv("SCRIBED_ANSWERS")) {
            std::ifstream in(path);
            std::string name_read;
            int value;
            while (in >> name_read >> value)
                answers_[name_read] = value;
        }
        log("pid\t" + std::to_string(getpid()));
        for (int i = 0; i < argc; ++i)
            log(std::string("argv\t") + argv[i]);
        mode_t mask = umask(0);
        umask(mask);
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mask));
        log(std::string("umask\t") + octal);
        for (char **e = environ; *e; ++e)
            log(std::string("env\t") + *e);
    }

    void client_setup(ServiceClient &c) override
    {
        for (const auto &[name, schema] : requests())
            c.decoder_register(name.c_str(), [this, &c, name = name, schema = schema](MsgRcv *m) {
                handle(c, *m, name, schema);
            });
        for (const char *stop : {"SHUTDOWN", "HALT"})
            c.decoder_register(stop, [this](MsgRcv *) { stopping = true; });
    }

    bool stopping = false;

    // Sends the notices of $SCRIBED_COMMANDS to every client.
    void send_commands()
    {
        char drain[64];
        while (read(signal_pipe[0], drain, sizeof drain) > 0) {
        }
        const char *path = std::getenv("SCRIBED_COMMANDS");
        std::ifstream in(path ? path : "");
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream words(text);
            std::string name;
            words >> name;
            for (const auto &client : clients()) {
                if (!client->greeted() || !client->connected())
                    continue;
                MsgSnd notice(client.get(), name.c_str());
                std::istringstream fields(text.substr(name.size()));
                if (name == "ESunsavedEditsCallback") {
                    int answer = 0;
                    fields >> answer;
                    notice.p_int(answer);
                } else if (name == "ESperformVerb") {
                    int data = 0;
                    std::string verb, file, rest;
                    fields >> data >> verb;
                    notice.p_int(data);
                    notice.p_zstr(verb.c_str());
                    bool positions = static_cast<bool>(fields >> file);
                    notice.p_int(positions);
                    if (positions) {
                        notice.p_zstr(file.c_str());
                        for (int i = 0; i < 6; ++i) {
                            int pos = 0;
                            fields >> pos;
                            notice.p_int(pos);
                        }
                        fields >> rest;
                        notice.p_zstr(rest.c_str());
                    }
                } else {
                    for (std::string word; fields >> word;)
                        notice.p_zstr(word.c_str());
                }
                client->send(notice);
            }
            log("sent\t" + text);
        }
    }

private:
    void log(const std::string &line)
    {
        if (log_.is_open())
            log_ << line << std::endl;
    }

    void handle(ServiceClient &c, MsgRcv &m, const std::string &name, const std::string &schema)
    {
        std::string line = name;
        int last_int = 0;
        if (read_fields(m, schema, 0, line, last_int) == std::string::npos) {
            log(line + "\t<decode error>");
            return;
        }
        log(line);
        if (name == "ESaddTermGlyph")
            glyphs_.push_back(line.substr(name.size() + 1, line.find('\t', name.size() + 1) - name.size() - 1));
        if (!m.reply_required())
            return;
        // "ESsaveAllIfSafe" is answered as the synchronous save-all would be.
        MsgSnd answer(&c, name == "ESsaveAllIfSafe" ? "ESsaveAllFilesSync" : name.c_str());
        answer.p_int(value(name, line.substr(name.size())));
        if (name == "ESgetActiveWindow") {
            answer.p_short(0);
            answer.p_short(0);
            answer.p_ushort(0);
            answer.p_ushort(0);
        }
        c.reply(answer);
    }

    int value(const std::string &name, const std::string &fields)
    {
        auto given = answers_.find(name);
        if (given != answers_.end())
            return given->second;
        if (name == "ESmarkTypeToIx") {
            auto it = std::find(glyphs_.begin(), glyphs_.end(), fields.substr(std::min<size_t>(1, fields.size())));
            return it == glyphs_.end() ? -1 : static_cast<int>(it - glyphs_.begin());
        }
        if (name == "ESaddMark")
            return ++marks_;
        return 0;
    }

    std::ofstream log_;
    std::map<std::string, int> answers_;
    std::vector<std::string> glyphs_;
    int marks_ = 0;
};

void signal_cb(int, uint16_t, void *scribed) { static_cast<Scribed *>(scribed)->send_commands(); }

} // namespace

int main(int argc, char **argv)
{
    const char *name = argc > 1 ? argv[1] : "orx_scribed";
    NotifierPoll notifier;
    Scribed scribed(&notifier, name, argc, argv);
    if (!scribed.listen())
        return 1;
    if (pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    notifier.cb_register(signal_pipe[0], signal_cb, &scribed);
    if (!scribed.sm_register(name))
        return 1;
    while (!scribed.stopping && notifier.dispatch(nullptr)) {
    }
    return 0;
}
