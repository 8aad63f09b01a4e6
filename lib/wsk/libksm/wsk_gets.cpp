#include "wsk_gets.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_startup.h"
#include "wsk_wake.h"

namespace {

std::unique_ptr<Wsk_timing> gets_timer;

const std::string sccs_prefix = "SCCS/s.";

// The directory part ("" or ending in "/") and the name of a file whose s-file is
// "<dir>SCCS/s.<name>" and whose clear file is "<dir><name>"; false for any other pair.
bool split_pair(const std::string &gfile, const std::string &sfile, std::string *dir, std::string *name)
{
    const std::size_t slash = gfile.rfind('/');
    *dir = slash == std::string::npos ? "" : gfile.substr(0, slash + 1);
    *name = gfile.substr(dir->size());
    return !name->empty() && sfile == *dir + sccs_prefix + *name;
}

// The argument vector over WORDS (which must outlive it).
std::vector<char *> argv_of(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// The words of a file's own get: "get -s -G<gfile> <sfile>".
std::vector<std::string> single_words(const std::string &gfile, const std::string &sfile)
{
    return {"get", "-s", "-G" + gfile, sfile};
}

std::string read_all(FILE *f)
{
    std::string text;
    if (!f || std::fseek(f, 0, SEEK_SET) != 0)
        return text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    return text;
}

}  // namespace

void wsk_gets_init_timing() { gets_timer = std::make_unique<Wsk_timing>("    To do SCCS gets:"); }
void wsk_gets_print_timing() { wsk_timing_print(gets_timer.get()); }
Wsk_timing *wsk_gets_timing() { return gets_timer.get(); }

Wsk_get_queue::Wsk_get_queue(std::string program) : program_(std::move(program)), looked_up_(!program_.empty()) {}

Wsk_get_queue::~Wsk_get_queue() { stop_all(); }

bool Wsk_get_queue::find_program()
{
    if (!looked_up_) {
        looked_up_ = true;
        char path[WSK_PATH_MAX];
        if (Wsk_errp e = wsk_find_executable("get", path)) {
            missing_ = true;
            const char *env = std::getenv("PATH");
            wsk_issue_warning(WSK_E_NO_GET_PROGRAM, 0, libksm_text(KSM_NO_GET_PROGRAM), env ? env : "(null)");
        } else {
            program_ = path;
        }
    }
    return !missing_;
}

bool Wsk_get_queue::add(const std::string &gfile, const std::string &sfile, Wsk_errp *err)
{
    if (!find_program())
        return false;
    reap(false);
    jobs_.push_back(Job{gfile, sfile, err, {}, false});
    const std::size_t index = jobs_.size() - 1;
    std::string dir, name;
    if (!split_pair(gfile, sfile, &dir, &name)) {
        close_batch();
        Run run;
        run.jobs.push_back(index);
        pending_.push_back(std::move(run));
    } else {
        bool fits = !open_.jobs.empty() && open_.dir == dir && open_.jobs.size() < max_batch;
        for (std::size_t j : open_.jobs)
            fits = fits && jobs_[j].sfile != sfile;
        if (!fits)
            close_batch();
        open_.dir = dir;
        open_.batch = true;
        open_.jobs.push_back(index);
    }
    start_pending();
    return true;
}

void Wsk_get_queue::close_batch()
{
    if (open_.jobs.empty())
        return;
    // A directory with one file has nothing to share.
    open_.batch = open_.jobs.size() > 1;
    pending_.push_back(std::move(open_));
    open_ = Run();
}

void Wsk_get_queue::start_pending()
{
    while (running_.size() < max_running && !pending_.empty()) {
        Run run = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (start(run)) {
            started_.push_back(run.pid);
            running_.push_back(std::move(run));
        }
        print_done();
    }
}

// Starts RUN with its output held in a temporary file; a run that cannot start is done
// (a directory's files then one by one, a single file with its error).
bool Wsk_get_queue::start(Run &run)
{
    run.output.reset(std::tmpfile());
    const int out = run.output ? ::fileno(run.output.get()) : -1;
    Wsk_errp e;
    if (run.batch) {
        std::vector<std::string> words = {"get", "-s"};
        for (std::size_t j : run.jobs)
            words.push_back(jobs_[j].sfile.substr(run.dir.size()));
        std::vector<char *> argv = argv_of(words);
        Ksm_spawn req;
        req.path = program_.c_str();
        req.argv = argv.data();
        req.stderr_fd = out;
        req.cwd = run.dir.empty() ? nullptr : run.dir.c_str();
        if (out >= 0)
            e = ksm_spawn(req, &run.pid);
        if (out < 0 || e) {
            redo_one_by_one(run);
            return false;
        }
        return true;
    }
    Job &job = jobs_[run.jobs.front()];
    std::vector<std::string> words = single_words(job.gfile, job.sfile);
    std::vector<char *> argv = argv_of(words);
    e = wsk_execute_cmd_bg(program_.c_str(), argv.data(), &run.pid, out);
    if (e) {
        ++failures_;
        if (job.err && !*job.err)
            *job.err = std::move(e);
        job.done = true;
        return false;
    }
    return true;
}

void Wsk_get_queue::ended(std::size_t i, int status, bool waited)
{
    const int wait_errno = errno;
    Run run = std::move(running_[i]);
    running_.erase(running_.begin() + static_cast<long>(i));
    const std::string text = read_all(run.output.get());
    run.output.reset();
    errno = wait_errno;
    if (!run.batch)
        single_ended(run, text, status, waited);
    else if (!(waited && WIFEXITED(status) && WEXITSTATUS(status) == 0 && split_batch_output(run, text)))
        redo_one_by_one(run);
    print_done();
}

void Wsk_get_queue::single_ended(Run &run, const std::string &text, int status, bool waited)
{
    Job &job = jobs_[run.jobs.front()];
    job.output = text;
    job.done = true;
    Wsk_errp e;
    if (!waited) {
        e = wsk_make_err(WSK_E_WAITPID, errno, "%s", libksm_text(KSM_WAITPID_FAILED));
    } else {
        std::vector<std::string> words = single_words(job.gfile, job.sfile);
        std::vector<char *> argv = argv_of(words);
        e = wsk_decode_wait(status, program_.c_str(), argv.data(), nullptr);
    }
    if (e) {
        ++failures_;
        if (job.err && !*job.err)
            *job.err = std::move(e);
    }
}

// Gives each line of a directory's run to the file it names, as that file's own run names
// it ("SCCS/s.<name>" becomes "<dir>SCCS/s.<name>"). False when a line names none of the
// run's s-files, more than one, or one before a file already named.
bool Wsk_get_queue::split_batch_output(const Run &run, const std::string &text)
{
    std::vector<std::string> outputs(run.jobs.size());
    std::size_t current = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            return false;
        const std::string line = text.substr(at, nl + 1 - at);
        at = nl + 1;
        const std::size_t pos = line.find(sccs_prefix);
        if (pos == std::string::npos || line.find(sccs_prefix, pos + 1) != std::string::npos ||
            (pos > 0 && line[pos - 1] != ' '))
            return false;
        const std::size_t name_at = pos + sccs_prefix.size();
        std::size_t matched = run.jobs.size(), matches = 0;
        for (std::size_t k = 0; k < run.jobs.size(); ++k) {
            const std::string name = jobs_[run.jobs[k]].sfile.substr(run.dir.size() + sccs_prefix.size());
            const std::size_t after = name_at + name.size();
            if (line.compare(name_at, name.size(), name) == 0 && after < line.size() &&
                (line[after] == ':' || line[after] == ' ' || line[after] == '\n')) {
                matched = k;
                ++matches;
            }
        }
        if (matches != 1 || matched < current)
            return false;
        current = matched;
        outputs[matched] += line.substr(0, pos) + run.dir + line.substr(pos);
    }
    for (std::size_t k = 0; k < run.jobs.size(); ++k) {
        Job &job = jobs_[run.jobs[k]];
        job.output = std::move(outputs[k]);
        job.done = true;
    }
    return true;
}

// The files of RUN go next, each in its own run.
void Wsk_get_queue::redo_one_by_one(const Run &run)
{
    std::vector<Run> singles;
    for (std::size_t j : run.jobs) {
        Run one;
        one.jobs.push_back(j);
        singles.push_back(std::move(one));
    }
    pending_.insert(pending_.begin(), std::make_move_iterator(singles.begin()),
                    std::make_move_iterator(singles.end()));
}

// What the gets printed, in the order of their files, as far as all before have ended.
void Wsk_get_queue::print_done()
{
    bool any = false;
    for (; printed_ < jobs_.size() && jobs_[printed_].done; ++printed_) {
        const std::string &out = jobs_[printed_].output;
        if (out.empty())
            continue;
        if (!any)
            std::fflush(stdout);
        any = true;
        std::fwrite(out.data(), 1, out.size(), stderr);
    }
    if (any)
        std::fflush(stderr);
}

// Only the recorded children are waited for: the oldest one when BLOCK, else each that has
// already ended.
void Wsk_get_queue::reap(bool block)
{
    for (std::size_t i = 0; i < running_.size();) {
        int status = 0;
        pid_t r;
        if (block)  // ended at once by a signal, whenever it came
            r = ksm_reap(running_[i].pid, &status) ? running_[i].pid : -1;
        else
            do
                r = ::waitpid(running_[i].pid, &status, WNOHANG);
            while (r < 0 && errno == EINTR);
        if (r == 0) {
            ++i;
            continue;
        }
        ended(i, status, r > 0);
        if (block)
            return;
    }
}

void wsk_gets_finish(Wsk_get_queue &queue)
{
    queue.close_batch();
    while (!queue.pending_.empty() || !queue.running_.empty()) {
        if (wsk_wake_raised()) {  // a noted signal or a broken pipe
            queue.stop_all();
            return;
        }
        queue.start_pending();
        if (!queue.running_.empty())
            queue.reap(true);
    }
    queue.print_done();
}

void Wsk_get_queue::stop_all()
{
    pending_.clear();
    open_ = Run();
    for (Run &run : running_)
        ::kill(run.pid, SIGTERM);
    for (Run &run : running_) {
        int status;
        while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    running_.clear();
    print_done();
}
