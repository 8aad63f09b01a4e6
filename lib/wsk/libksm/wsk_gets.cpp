#include "wsk_gets.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "ksm_signals.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_startup.h"
#include "wsk_trans_msgs.h"

namespace {
std::unique_ptr<Wsk_timing> gets_timer;
}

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
            wsk_issue_warning(2628, 0, libksm_text(msg_no_get_program), env ? env : "(null)");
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
    pending_.push_back(Job{gfile, sfile, err});
    start_pending();
    return true;
}

void Wsk_get_queue::start_pending()
{
    while (running_.size() < max_running && !pending_.empty()) {
        Job job = std::move(pending_.front());
        pending_.erase(pending_.begin());
        std::string g = "-G" + job.gfile;
        char *argv[] = {const_cast<char *>("get"), const_cast<char *>("-s"), g.data(), job.sfile.data(), nullptr};
        if (Wsk_errp e = wsk_execute_cmd_bg(program_.c_str(), argv, &job.pid)) {
            ++failures_;
            if (job.err && !*job.err)
                *job.err = std::move(e);
            continue;
        }
        started_.push_back(job.pid);
        running_.push_back(std::move(job));
    }
}

void Wsk_get_queue::ended(std::size_t i, int status, bool waited)
{
    Job job = std::move(running_[i]);
    running_.erase(running_.begin() + static_cast<long>(i));
    Wsk_errp e;
    if (!waited) {
        e = wsk_make_err(1029, errno, "%s", libksm_text(msg_waitpid_failed));
    } else {
        std::string g = "-G" + job.gfile;
        char *argv[] = {const_cast<char *>("get"), const_cast<char *>("-s"), g.data(), job.sfile.data(), nullptr};
        e = wsk_decode_wait(status, program_.c_str(), argv, nullptr);
    }
    if (e) {
        ++failures_;
        if (job.err && !*job.err)
            *job.err = std::move(e);
    }
}

// Only the recorded children are waited for: the oldest one when BLOCK, else each that has
// already ended.
void Wsk_get_queue::reap(bool block)
{
    for (std::size_t i = 0; i < running_.size();) {
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(running_[i].pid, &status, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR && !Wsk_signal_note::caught());
        if (r < 0 && errno == EINTR)
            return;
        if (r == 0) {
            ++i;
            continue;
        }
        ended(i, status, r > 0);
        if (block)
            return;
    }
}

void Wsk_get_queue::finish()
{
    while (!pending_.empty() || !running_.empty()) {
        if (Wsk_signal_note::caught()) {
            stop_all();
            return;
        }
        start_pending();
        if (!running_.empty())
            reap(true);
    }
}

void Wsk_get_queue::stop_all()
{
    pending_.clear();
    for (Job &job : running_)
        ::kill(job.pid, SIGTERM);
    for (Job &job : running_) {
        int status;
        while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    running_.clear();
}
