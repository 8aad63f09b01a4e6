// Process-wide settings of the messaging library: the socket directory with its README, the
// credential style, the program's name and the detaching of a daemon.
#ifndef BINDLE_BINDLE_H
#define BINDLE_BINDLE_H

#include "auth_style.h"
#include "gerr.h"

#include <optional>
#include <string>
#include <sys/types.h>

extern const char bindle_version[];

class Bindle {
public:
    static Bindle bindle;

    // The socket directory, made private on first use.
    const char *base();
    // Sets the socket directory once, created one level deep with the mode.
    void base(const char *directory, mode_t mode);
    // Creates the directory and its missing parents (mode 0: 0700), with a README when created.
    void mkdirp(const char *directory, mode_t mode);

    AuthStyle auth_style();
    void auth_style(AuthStyle style);

    void set_cleanup_cb(GErr::Callback cb, void *client_data) { GErr::set_cleanup_cb(cb, client_data); }
    void set_warning_cb(GErr::Callback cb, void *client_data) { GErr::set_warning_cb(cb, client_data); }

    // Detaches the process; returns true in the daemon, the callers exit (see the exit codes).
    bool daemon_init(const char *identity, const char *directory);
    void daemon_ready();
    void daemon_fd_cleanup();

    const char *prog_name() const { return prog_name_ ? prog_name_->c_str() : nullptr; }
    bool is_daemon() const { return daemon_; }

    Bindle(const Bindle &) = delete;
    Bindle &operator=(const Bindle &) = delete;

private:
    Bindle();
    bool create_directory(const std::string &path, mode_t mode);

    bool initialized_ = false;
    std::optional<std::string> base_;
    AuthStyle auth_style_ = Auth_UNSET;
    bool daemon_ = false;
    std::optional<std::string> prog_name_;
    bool fds_cleaned_ = false;
};

#endif
