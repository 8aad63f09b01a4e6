/*
 * Reaches the service manager at its socket in the base directory, or at the address that rseeksm
 * gets from another host, and asks it for service addresses. connect tries the address, has start
 * run the daemon when that fails, and tries again. start learns the outcome from the exit status
 * of the program it runs. Once connected, an address comes back through address_reply, or later
 * through the "SM_SVC_ADDRESS" decoder when the asker is asynchronous.
 */
#include "surrogate_sm.h"

#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"
#include "wsk_exec.h"
#include "wsk_startup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A manager proxy keeps only these bits, so its own connect is synchronous: 0x32 becomes 0x12 with
// a warning, as 0x20 is the asynchronous bit.
constexpr unsigned sm_flags = Surrogate_PEER_FLAG | Surrogate_AUTO_START;
constexpr int halt_wait_seconds = 5;
constexpr int start_attempts = 3;
// fgets takes at most 159 characters at a time, so the rest of a longer line is read as a line of
// its own, without the prefix, and counts as an error.
constexpr size_t seeksm_line = 160;
constexpr const char seeksm_prefix[] = "seeksm: ";

unsigned applicable(unsigned flags)
{
    if (flags & ~sm_flags)
        GErr::warn("SurrogateSM::SurrogateSM(): inapplicable flags ignored");
    return flags & sm_flags;
}

// Waits for the child, restarting on signals: the status, or false after the warning.
bool wait_for(pid_t pid, int &status, const char *who)
{
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0) {
        GErr::warn("%s: waitpid() failed -- %s", who, GErr::sysmsg());
        return false;
    }
    if (got != pid) {
        GErr::warn("%s: waitpid() expected %d, got %d", who, static_cast<int>(pid), static_cast<int>(got));
        return false;
    }
    return true;
}

// The daemon's path, from $_TLBINDLE_SM_PATH or the run directory; empty after the warning.
std::string daemon_path()
{
    if (const char *dir = std::getenv("_TLBINDLE_SM_PATH"))
        return std::string(dir) + "/" + SurrogateSM::program;
    const char *run = nullptr;
    if (wsk_find_run_dir(&run) || !run) {
        GErr::warn("SurrogateSM::start(): app hasn't initialized run diretory nor is $_TLBINDLE_SM_PATH set");
        return std::string();
    }
    // With run directory /a/b/c and variant x the path starts /a/b/c/../../lib/x/, which is
    // /a/lib/x/ when no symbolic links are involved.
    std::string path = std::string(run) + "/../../lib/";
    if (const char *variant = std::getenv("_TLBINDLE_VARIANT"))
        path += std::string(variant) + "/";
    return path + SurrogateSM::program;
}
} // namespace

const char *daemon_fail_text(int code)
{
    switch (static_cast<DaemonFail>(code)) {
    case DaemonFail_EXEC:
        return "exec() failed";
    case DaemonFail_FORK:
        return "fork() failed";
    case DaemonFail_WAITPID:
        return "waitpid() failed";
    case DaemonFail_SECONDARY_DIED:
        return "secondary died unexpectedly";
    case DaemonFail_SETPGRP:
        return "setpgrp() failed";
    case DaemonFail_SVC_REGISTER:
        return "svc_register() failed";
    case DaemonFail_DIED:
        return "tlbindle_svc_mgr died unexpectedly";
    default:
        return "don't know";
    }
}

SurrogateSM::SurrogateSM(Notifier *notifier, unsigned flags) : Surrogate(notifier, applicable(flags))
{
    decoder_register("DUMP", [this](MsgRcv *m) {
        SmDump d;
        if (d.decode(*m))
            dump(d);
    });
    decoder_register("SM_SVC_ADDRESS", [this](MsgRcv *m) {
        NetAddr where;
        if (where.decode(*m))
            svc_ready(where);
    });
}

NetAddr SurrogateSM::address() { return NetAddrUnix(Bindle::bindle.base(), socket_name); }

bool SurrogateSM::connect(const char *host)
{
    if (flags() & ~sm_flags)
        GErr::panic("SurrogateSM::connect(): flags 0x%x", flags());
    if (connected())
        return true;
    NetAddr where = address();
    // A failed remote search leaves an empty address, which Surrogate::connect records as
    // not_registered; the loop then ends without a start.
    if (host && !rseeksm(host, nullptr, false, where))
        where = NetAddr();
    // Each pass is one connect, then one start, so the daemon is started at most 3 times. On
    // NOT_YET_REACHABLE passes 1 and 2 sleep a second and go round, and pass 3 gives up. A
    // finished start gets one last connect.
    for (int attempt = 1;; ++attempt) {
        if (Surrogate::connect(where))
            return true;
        if (!worth_trying_again() || !(flags() & Surrogate_AUTO_START) || where == NetAddr::none)
            return false;
        DaemonFail result;
        if (!start(result, host)) {
            connect_fail(ConnectFail::cannot_auto_start);
            return false;
        }
        if (result == DaemonFail_NOT_YET_REACHABLE) {
            if (attempt == start_attempts) {
                connect_fail(ConnectFail::cannot_auto_start);
                return false;
            }
            sleep(1);
            continue;
        }
        if (result != DaemonFail_NONE)
            GErr::panic("SurrogateSM::connect(): daemon result %d", static_cast<int>(result));
        if (Surrogate::connect(where))
            return true;
        // A refusal for authorisation or version keeps its own reason; others are replaced by
        // cannot_auto_start.
        if (worth_trying_again())
            connect_fail(ConnectFail::cannot_auto_start);
        return false;
    }
}

// Runs the daemon's program and waits for it to exit. True lets connect go on, with result telling
// a finished start from one not yet reachable; false makes connect give up, as it does for another
// host, where fork cannot start anything.
bool SurrogateSM::start(DaemonFail &result, const char *host)
{
    result = DaemonFail_NONE;
    if (host)
        return false;
    std::string path = daemon_path();
    if (path.empty())
        return false;
    BINDLE_TRACE(LogBindle, "SurrogateSM::start(): starting '%s'", path.c_str());
    pid_t pid;
    {
        // The child keeps the user's mask through its exec.
        Wsk_child_umask_scope mask;
        pid = fork();
        if (pid == 0) {
            char daemon_flag[] = "-daemon";
            char *argv[] = {path.data(), daemon_flag, nullptr};
            execv(path.c_str(), argv);
            GErr::warn("SurrogateSM::start(): cannot exec '%s' -- %s", path.c_str(), GErr::sysmsg());
            // _exit leaves the parent's exit handlers and unflushed output alone, and the code
            // reaches the parent as the exit status, so it warns with "exec() failed".
            _exit(static_cast<int>(DaemonFail_EXEC));
        }
    }
    if (pid < 0) {
        GErr::warn("SurrogateSM::start(): cannot fork -- %s", GErr::sysmsg());
        return false;
    }
    int status = 0;
    // This blocks until the program ends, so one that stayed in the foreground would hold connect
    // up here.
    if (!wait_for(pid, status, "SurrogateSM::start()"))
        return false;
    if (WIFSIGNALED(status)) {
        GErr::warn("SurrogateSM::start(): '%s' terminated with signal %d", program, WTERMSIG(status));
        return false;
    }
    if (!WIFEXITED(status)) {
        GErr::warn("SurrogateSM::start(): '%s' died with wait status %x", program, status);
        return false;
    }
    int code = WEXITSTATUS(status);
    if (code == 0)
        return true;
    result = static_cast<DaemonFail>(code);
    if (result == DaemonFail_NOT_YET_REACHABLE)
        return true;
    GErr::warn("SurrogateSM::start(): '%s' exited with %d because %s", program, code, daemon_fail_text(code));
    return false;
}

// An empty result means that the answer is still to come when asynchronous; otherwise it stands
// for a bad reply as well as for a service without an address.
NetAddr SurrogateSM::address_reply(MsgSnd &request, bool asynchronous)
{
    if (asynchronous) {
        send(request);
        return NetAddr();
    }
    MsgRcv reply;
    NetAddr where;
    if (send_receive(request, reply) && reply.is("SM_SVC_ADDRESS") && where.decode(reply))
        return where;
    GErr::warn("SurrogateSM::svc_address(): bad reply '%s'", reply.name() ? reply.name() : "<null>");
    return NetAddr();
}

// flags belong to the proxy that asks, not to this one, so its asynchronous bit decides how the
// answer comes back.
NetAddr SurrogateSM::svc_address(const char *service, int pid, const char *qualifier, unsigned flags)
{
    MsgSnd request(this, "SM_SVC_ADDRESS");
    request.p_zstr(service);
    request.p_int(pid);
    request.p_zstr(qualifier);
    request.p_uint(flags);
    return address_reply(request, flags & Surrogate_CONNECT_ASYNC);
}

NetAddr SurrogateSM::svc_address_or_auto_start(const ExeInfo &start)
{
    MsgSnd request(this, "SM_SVC_ADDRESS_OR_AUTO_START");
    // The environment (tokens, passwords) goes only to this user's manager on this machine.
    start.encode(request, nettype() == NetType_UNIX);
    return address_reply(request, start.flags & Surrogate_CONNECT_ASYNC);
}

// Sent without waiting for an answer, so a refusal is not seen here.
void SurrogateSM::svc_register(const char *service, int pid, const char *qualifier, const NetAddr &where)
{
    MsgSnd msg(this, "SM_SVC_REGISTER");
    msg.p_zstr(service);
    where.encode(msg);
    msg.p_int(pid);
    msg.p_zstr(qualifier);
    send(msg);
}

void SurrogateSM::dump()
{
    MsgSnd msg(this, "SM_DUMP");
    send(msg);
}

bool SurrogateSM::synchronous_halt()
{
    MsgSnd request(this, "SYNCHRONOUS_HALT");
    MsgRcv reply;
    int pid = 0;
    // A pid of 0 or below is refused because kill would take it for a group of processes.
    if (!send_receive(request, reply) || !reply.is("SYNCHRONOUS_HALT") || !reply.p_int(pid) || pid <= 0) {
        GErr::warn("SurrogateSM::synchronous_halt(): bad reply '%s'", reply.name() ? reply.name() : "<null>");
        return false;
    }
    // The manager is on its way out: no "DISCONNECT" to a closing socket.
    prim_disconnect();
    for (int i = 0; i < halt_wait_seconds; ++i) {
        // Signal 0 sends nothing and only asks whether the process exists: ESRCH means that it has
        // gone, and another errno ends the wait as a failure. With 5 rounds of one second the wait
        // lasts about 5 seconds at most.
        if (kill(pid, 0) != 0) {
            if (errno == ESRCH)
                return true;
            GErr::warn("SurrogateSM::synchronous_halt(): kill errno=%d", errno);
            return false;
        }
        sleep(1);
    }
    GErr::warn("SurrogateSM::synchronous_halt(): 'tlbindle_svc_mgr' (pid %d) is still around after %d seconds", pid,
               halt_wait_seconds);
    return false;
}

// Starting another daemon cures neither a refused authorisation nor a version mismatch.
bool SurrogateSM::worth_trying_again() const
{
    return connect_failure() != ConnectFail::no_authorisation && connect_failure() != ConnectFail::version_mismatch;
}

// Runs seeksm on the host through rsh and reads the address from its output. True with an empty
// address is the answer "nosm"; false means that the search itself failed.
bool rseeksm(const char *host, const char *, bool persistent, NetAddr &address)
{
    address = NetAddr();
    const char *keep = persistent ? "-p" : "";
    std::string command = std::string("seeksm ") + keep + " -q";
    // The remote shell reads the command: the path travels as one literal word.
    if (const char *path = std::getenv("_TLBINDLE_SM_PATH"))
        command += " -s " + shell_escape(path);
    int fds[2];
    if (pipe(fds) != 0) {
        GErr::warn("rseeksm(): pipe() failed -- %s", GErr::sysmsg());
        return false;
    }
    pid_t pid;
    {
        Wsk_child_umask_scope mask;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Both output streams go into the pipe, so messages of rsh and the remote shell reach
            // the checks below instead of the terminal.
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[1]);
            std::string remote = host ? host : "localhost";
            char rsh[] = "rsh";
            char *argv[] = {rsh, remote.data(), command.data(), nullptr};
            execvp("rsh", argv);
            GErr::warn("rseeksm(): exec() failed -- %s", GErr::sysmsg());
            _exit(1);
        }
    }
    if (pid < 0) {
        GErr::warn("rseeksm(): fork() failed -- %s", GErr::sysmsg());
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // While the parent held the writing end, fgets would never see the end of the output.
    close(fds[1]);
    FILE *in = fdopen(fds[0], "r");
    if (!in) {
        GErr::warn("rseeksm(): fdopen() failed -- %s", GErr::sysmsg());
        close(fds[0]);
        int status;
        wait_for(pid, status, "rseeksm()");
        return false;
    }
    bool error = false;
    int lines = 0;
    char line[seeksm_line];
    const size_t prefix = std::strlen(seeksm_prefix);
    while (std::fgets(line, sizeof line, in)) {
        ++lines;
        BINDLE_TRACE(LogSurSM, ">%s", line);
        line[std::strcspn(line, "\n")] = '\0';
        if (std::strstr(line, "not found")) {
            GErr::warn("rseeksm(): rsh cannot find 'seeksm' -- check $PATH on the remote host");
            error = true;
            break;
        }
        // After the first bad line the rest is treated as error text too, even with the prefix, so
        // that the whole message is logged.
        if (error || std::strncmp(line, seeksm_prefix, prefix) != 0) {
            GErr::warn("rseeksm(): remote error '%s'", line);
            error = true;
            continue;
        }
        const char *rest = line + prefix;
        if (std::strcmp(rest, "nosm") == 0) {
            address = NetAddr();
            break;
        }
        if (!address.parse(rest)) {
            GErr::warn("rseeksm(): bad NetAddr format '%s'", rest);
            error = true;
            break;
        }
    }
    // After a break the child may still be writing. Closing the reading end first makes such a
    // write fail instead of blocking on a full pipe while waitpid waits.
    std::fclose(in);
    int status;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        GErr::warn("rseeksm(): waitpid(%d) failed -- %s", static_cast<int>(pid), GErr::sysmsg());
    // No output at all counts as a failure.
    if (error || lines == 0)
        return false;
    BINDLE_TRACE(LogSurSM, "rseeksm(): '%s'", address.str() ? address.str() : "");
    return true;
}
