// The stack of open files and the line markers of preprocess-only output.
#include "file.h"

#include <cstring>
#include <string>
#include <vector>

#include "buf.h"
#include "cb_enter.h"
#include "pp.h"
#include "stabdebug.h"

// Keeps the open files as a stack with the primary input at the bottom. fl_next stores the
// includer's buffer state and last written line in the includer's own frame, pushes the new file
// and informs the output, browser, debug and dependency code. fl_prev pops the file and restores
// the includer from that frame. fl_sayline compares these two variables with the current position
// to decide which marker is due.
long fl_lastline = 0;
bool fl_announced = false;

namespace {
struct fl_frame {
    FILE *stream;
    std::string name;
    // The includer's state while a file it included is read.
    bf_state saved;
    long lastline;
};
std::vector<fl_frame> frames;
bool dot_i = false;
bool cb_started = false;  // browser collection begun
}

void fl_init()
{
    // Starts at 1, so the primary input's stream is not closed here.
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].stream)
            std::fclose(frames[i].stream);
    frames.clear();
    frames.reserve(100);
    dot_i = false;
    cb_started = false;
    fl_lastline = 0;
    fl_announced = false;
    fl_incl_init();
}

void fl_next(const char *name, FILE *stream)
{
    std::string n = name ? name : "<stdin>";
    if (!frames.empty()) {
        if (pp_flags & pp_listincl) {
            // Indents by depth: a file included by the primary input gets no tab, one included by
            // that file gets one.
            std::string line(frames.size() - 1, '\t');
            line += n;
            line += '\n';
            pp_flush();
            std::fflush(stdout);
            std::fputs(line.c_str(), stderr);
        }
        // Has to happen before push_back, while back() is still the includer.
        frames.back().saved = bf_push();
        frames.back().lastline = fl_lastline;
    } else if (name && n.size() >= 2 && n.compare(n.size() - 2, 2, ".i") == 0) {
        dot_i = true;
    }
    frames.push_back({stream, n, {}, 0});
    fl_announced = false;
    if (pp_flags & pp_only) {
        if (!(pp_flags & pp_nomarkers))
            pp_printf("# 1 \"%s\"\n", n.c_str());
        fl_announced = true;
        fl_lastline = 0;
    }
    if (cb_flag) {
        if (!cb_started) {
            cb_started = true;
            cb_kelvo_cache_init();
            cb_kelvo_config_init();
            cb_enter_start2(0, &cb_lang_ansi_c);
        }
        long line = frames.size() > 1 ? frames[frames.size() - 2].saved.lineno : 0;
        cb_enter_push_file2(frames.back().name.c_str(), static_cast<int>(line), 1, cb_aux_ansi_c[9],
                            cb_aux_ansi_c[7], cb_aux_ansi_c[1], cb_aux_ansi_c[10], cb_aux_ansi_c[6]);
    }
    if (frames.size() > 1 && !(pp_flags & pp_only))
        db_start_inc(frames.back().name.c_str());
    if (pp_flags & pp_depend)
        fl_depend(frames.back().name.c_str());
}

void fl_prev()
{
    // The primary input is not popped, so its name remains available after its end.
    if (frames.size() < 2)
        return;
    if (frames.back().stream)
        std::fclose(frames.back().stream);
    frames.pop_back();
    bf_pop(frames.back().saved);
    fl_lastline = frames.back().lastline;
    fl_announced = false;
    if (!(pp_flags & (pp_only | pp_xs)))
        db_end_inc();
    if (cb_flag)
        cb_enter_pop_file();
}

void fl_setname(const char *name)
{
    if (!frames.empty())
        frames.back().name = name;
}

FILE *fl_curfile() { return frames.empty() ? nullptr : frames.back().stream; }

// The pointer belongs to the frame's string. It must not be kept across fl_setname, a pop, or a
// push that makes the vector grow.
const char *fl_curname() { return frames.empty() ? nullptr : frames.back().name.c_str(); }

const char *fl_basename() { return frames.empty() ? nullptr : frames.front().name.c_str(); }

bool fl_isoriginal() { return frames.size() <= 1; }

int fl_dotisource() { return dot_i ? 1 : 0; }

bool fl_stdhdr()
{
    const char *name = fl_curname();
    const char *dir = fl_stddir();
    std::size_t n = std::strlen(dir);
    // The slash test rejects a directory that merely shares the prefix: with /usr/include, the
    // name /usr/include2/a.h fails.
    return name && std::strncmp(name, dir, n) == 0 && name[n] == '/';
}

void fl_sayline()
{
    if (!(pp_flags & pp_nomarkers)) {
        if (!fl_announced)
            pp_printf("# %ld \"%s\"\n", bf_lineno, fl_curname());
        else if (bf_lineno != fl_lastline + 1)
            pp_printf("# %ld\n", bf_lineno);
    }
    fl_announced = true;
    fl_lastline = bf_lineno;
}
