// The credential a message carries after its header fields, the validators that check it and
// the host-and-user table of the system style.
#ifndef BINDLE_AUTH_H
#define BINDLE_AUTH_H

#include "auth_style.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class MsgSnd;
class MsgRcv;

class Auth {
public:
    virtual ~Auth() = default;
    virtual const char *cred_str() = 0;
    virtual AuthStyle style() const = 0;
    // Called before the credential is encoded into each outgoing message.
    virtual void pre_encode() {}
    // Called before a proxy sends its greeting.
    virtual void pre_greeting() {}
    virtual void encode(MsgSnd &msg) = 0;
    virtual bool decode(MsgRcv &msg) = 0;

    // nullptr for the style none.
    static std::unique_ptr<Auth> make_from_style(AuthStyle style);
    // Reads the style and the credential; an unknown style marks the message erroneous.
    static std::unique_ptr<Auth> make_from_msg(MsgRcv &msg);
    static std::unique_ptr<Auth> make_copy(const Auth *credential);
    static std::unique_ptr<Auth> make_NULL();
    static std::unique_ptr<Auth> make_SYS(const char *host, uid_t uid);
};

class AuthNULL : public Auth {
public:
    const char *cred_str() override { return ""; }
    AuthStyle style() const override { return Auth_NULL; }
    void encode(MsgSnd &msg) override;
    bool decode(MsgRcv &) override { return true; }
};

class AuthSys : public Auth {
public:
    // A null host is this machine; uid 0 the process's real user id.
    AuthSys(const char *host, uid_t uid);
    // An empty credential for decoding.
    AuthSys() = default;
    const char *cred_str() override;
    AuthStyle style() const override { return Auth_SYS; }
    void encode(MsgSnd &msg) override;
    bool decode(MsgRcv &msg) override;
    void hostname(const char *name);
    const char *hostname() const { return host_ ? host_->c_str() : nullptr; }
    int uid() const { return uid_; }

private:
    std::optional<std::string> host_;
    int uid_ = -1;
    char text_[64] = {};
};

class Validator {
public:
    virtual ~Validator() = default;
    virtual bool validate(Auth *credential);
    static std::unique_ptr<Validator> make_from_style(AuthStyle style);
};

class ValidatorSys : public Validator {
public:
    ValidatorSys();
    bool validate(Auth *credential) override;
};

// Hosts and users allowed in, read from a file of "host [user]" lines.
class RHosts {
public:
    struct User {
        std::string name;
        bool allowed = true;
        uid_t uid = 60001;
        void db_print() const;
    };
    struct Host {
        std::string name;
        bool allowed = true;
        std::list<User> users; // newest first
        User *any_user = nullptr;
        User *find_user(const std::string &name);
        User *find_user(uid_t uid);
        User *add_user(const std::string &name);
        bool validate_user(uid_t uid);
        bool validate_user(const std::string &name);
        void db_print() const;
    };

    // An absolute name, one relative to the home directory, or the home's ".rhosts".
    explicit RHosts(const char *file);
    // A table of the process's user without a file, filled with process_line.
    RHosts();
    RHosts(const RHosts &) = delete;
    RHosts &operator=(const RHosts &) = delete;

    bool ready() const { return ready_; }
    bool validate(const char *host, uid_t uid);
    bool validate(const char *host, const char *user);
    Host *find_host(const std::string &name);
    Host *add_host(const std::string &name);
    void process_line(const char *line);
    void db_print() const;

private:
    Host *validate_host(const char *host);
    bool readable_ = false;
    bool ready_ = false;
    std::list<Host> hosts_; // newest first
    Host *any_host_ = nullptr;
    std::optional<std::string> user_;
};

#endif
