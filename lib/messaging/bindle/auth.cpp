/*
 * Carries a sender's identity in messages and decides whether it is accepted. A credential writes
 * its style number first, and Auth::make_from_msg reads that number to pick the class whose decode
 * takes the remaining fields. Validator::make_from_style gives the matching checker; the system
 * one looks up the decoded host and uid in an RHosts table that the whole process shares and that
 * is read from the home directory once. The table is a list of hosts, each with its own list of
 * users, where an entry found by name is tried before the "+" entry.
 */
#include "auth.h"

#include "gerr.h"
#include "msg.h"

#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string node_name()
{
    utsname u{};
    return uname(&u) == 0 ? u.nodename : "";
}

// An entry named with an initial "-" names the same entry, not allowed.
std::pair<std::string, bool> entry_name(const std::string &word)
{
    if (!word.empty() && word[0] == '-')
        return {word.substr(1), false};
    return {word, true};
}

bool netgroup(const std::string &word)
{
    return word.size() >= 2 && (word[0] == '+' || word[0] == '-') && word[1] == '@';
}

template <class Entry> Entry *find_named(std::list<Entry> &entries, const std::string &name)
{
    for (Entry &e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Finds or adds the entry of a word; "+" is also the any entry, "-name" refuses an entry.
template <class Entry> Entry *add_named(std::list<Entry> &entries, Entry *&any, const std::string &word)
{
    auto [name, allowed] = entry_name(word);
    if (Entry *e = find_named(entries, name)) {
        // A refusal sticks: "-bob" after "bob" turns the entry off, while "bob" after "-bob"
        // leaves it off.
        if (!allowed)
            e->allowed = false;
        return e;
    }
    // List elements keep their address while others are added, so the returned pointer and the one
    // kept in any stay good as long as the element is in the list.
    Entry &e = entries.emplace_front();
    e.name = name;
    e.allowed = allowed;
    if (name == "+")
        any = &e;
    return &e;
}

} // namespace

// ---- credentials

std::unique_ptr<Auth> Auth::make_from_style(AuthStyle style)
{
    switch (style) {
    case Auth_NONE:
        return nullptr;
    case Auth_NULL:
        return make_NULL();
    case Auth_SYS:
        return make_SYS(nullptr, 0);
    default:
        GErr::panic("Auth::make_from_style(): bad style");
    }
}

// Null comes back for an unreadable style, for NONE and for an unknown style, so the result alone
// does not tell a message without a credential from a broken one.
std::unique_ptr<Auth> Auth::make_from_msg(MsgRcv &msg)
{
    int style = 0;
    if (!msg.p_int(style))
        return nullptr;
    std::unique_ptr<Auth> credential;
    switch (style) {
    case Auth_NONE:
        return nullptr;
    case Auth_NULL:
        credential = make_NULL();
        break;
    case Auth_SYS:
        credential = std::make_unique<AuthSys>();
        break;
    default:
        msg.spoil();
        return nullptr;
    }
    credential->decode(msg);
    return credential;
}

std::unique_ptr<Auth> Auth::make_copy(const Auth *credential)
{
    return credential ? make_from_style(credential->style()) : nullptr;
}

std::unique_ptr<Auth> Auth::make_NULL() { return std::make_unique<AuthNULL>(); }

std::unique_ptr<Auth> Auth::make_SYS(const char *host, uid_t uid) { return std::make_unique<AuthSys>(host, uid); }

void AuthNULL::encode(MsgSnd &msg) { msg.p_int(Auth_NULL); }

AuthSys::AuthSys(const char *host, uid_t uid) : uid_(static_cast<int>(uid ? uid : getuid()))
{
    if (host)
        hostname(host);
    else
        host_ = node_name();
}

void AuthSys::hostname(const char *name)
{
    if (name)
        host_ = name;
    else
        host_.reset();
}

// Formats into the object's own 64-byte buffer, so the text lasts until the next call and a long
// host name is cut, taking the uid with it.
const char *AuthSys::cred_str()
{
    std::snprintf(text_, sizeof text_, "%s, %d", host_ ? host_->c_str() : "<null>", uid_);
    return text_;
}

// The style goes first because make_from_msg reads it to choose the class; decode then expects the
// uid and the host in this same order.
void AuthSys::encode(MsgSnd &msg)
{
    msg.p_int(Auth_SYS);
    msg.p_int(uid_);
    msg.p_zstr(host_ ? host_->c_str() : nullptr);
}

bool AuthSys::decode(MsgRcv &msg)
{
    if (!msg.p_int(uid_))
        return false;
    std::optional<std::string> host;
    if (!msg.p_zstrdup(host))
        return false;
    host_ = std::move(host);
    return true;
}

// ---- validators

bool Validator::validate(Auth *credential)
{
    if (!credential)
        return true;
    switch (credential->style()) {
    case Auth_NULL:
        return true;
    case Auth_NONE:
        GErr::warn("Validator::validate(): got NONE style Auth object");
        return true;
    case Auth_SYS:
        return false;
    case Auth_UNSET:
        GErr::panic("Validator::validate(): got UNSET style Auth object");
    }
    GErr::panic("Validator::validate(): unrecognized style for Auth object");
}

std::unique_ptr<Validator> Validator::make_from_style(AuthStyle style)
{
    switch (style) {
    case Auth_NONE:
    case Auth_NULL:
        return std::make_unique<Validator>();
    case Auth_SYS:
        return std::make_unique<ValidatorSys>();
    default:
        GErr::panic("Validator::make_from_style(): bad style");
    }
}

namespace {
// The table of the system style, read once per process; nullptr when it was not ready.
RHosts *system_table()
{
    // A function-local static is initialized once, even with several threads calling, so a file
    // that was missing at the first call stays missing for the process and ValidatorSys then
    // refuses each credential.
    static std::unique_ptr<RHosts> table = [] {
        auto t = std::make_unique<RHosts>("Rhosts");
        return t->ready() ? std::move(t) : nullptr;
    }();
    return table.get();
}
} // namespace

ValidatorSys::ValidatorSys() { system_table(); }

bool ValidatorSys::validate(Auth *credential)
{
    auto *sys = dynamic_cast<AuthSys *>(credential);
    if (!sys) {
        GErr::warn("Validator::validate(): not a SYS authenticator");
        return false;
    }
    RHosts *table = system_table();
    // A uid of -1 is what an AuthSys holds before decoding; the sign test keeps it from turning
    // into a huge uid_t in the cast.
    return table && sys->uid() >= 0 && table->validate(sys->hostname(), static_cast<uid_t>(sys->uid()));
}

// ---- host table

RHosts::RHosts()
{
    if (const passwd *pw = getpwuid(getuid()))
        user_ = pw->pw_name;
}

RHosts::RHosts(const char *file) : RHosts()
{
    const passwd *pw = getpwuid(getuid());
    if (!pw || !user_)
        return;
    std::string path;
    if (!file)
        path = std::string(pw->pw_dir) + "/.rhosts";
    else if (file[0] == '/')
        path = file;
    else
        path = std::string(pw->pw_dir) + "/" + file;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return;
    readable_ = true;
    char piece[128];
    while (std::fgets(piece, sizeof piece, f))
        process_line(piece);
    // fgets also stops on a read error; only a table read to the end of the file counts as ready.
    ready_ = std::feof(f) != 0;
    std::fclose(f);
}

RHosts::Host *RHosts::find_host(const std::string &name) { return find_named(hosts_, name); }

RHosts::Host *RHosts::add_host(const std::string &name) { return add_named(hosts_, any_host_, name); }

void RHosts::process_line(const char *line)
{
    static const char blanks[] = " \t\r\n\f\v";
    std::string text(line);
    auto word = [&](size_t &at) {
        at = text.find_first_not_of(blanks, at);
        if (at == std::string::npos)
            return std::string();
        size_t end = text.find_first_of(blanks, at);
        std::string w = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end;
        return w;
    };
    size_t at = 0;
    std::string host = word(at);
    if (host.empty() || netgroup(host))
        return;
    std::string user = at == std::string::npos ? std::string() : word(at);
    if (netgroup(user))
        return;
    if (user.empty() && !user_)
        return;
    // For a process run by ann, the line "alpha" admits ann from alpha, and "alpha -bob" refuses
    // bob there.
    add_host(host)->add_user(user.empty() ? *user_ : user);
}

RHosts::Host *RHosts::validate_host(const char *host)
{
    Host *h = host ? find_host(host) : nullptr;
    // A host listed by name decides alone: when refused it gives null and does not fall back to
    // the "+" entry.
    if (h)
        return h->allowed ? h : nullptr;
    return any_host_;
}

bool RHosts::validate(const char *host, uid_t uid)
{
    Host *h = validate_host(host);
    return h && h->validate_user(uid);
}

bool RHosts::validate(const char *host, const char *user)
{
    Host *h = validate_host(host);
    return h && user && h->validate_user(std::string(user));
}

void RHosts::db_print() const
{
    for (const Host &h : hosts_)
        h.db_print();
}

RHosts::User *RHosts::Host::find_user(const std::string &name) { return find_named(users, name); }

RHosts::User *RHosts::Host::find_user(uid_t uid)
{
    // The "+" entry is passed over because it keeps the default uid 60001 and would otherwise
    // match a caller with that uid.
    for (User &u : users)
        if (u.uid == uid && u.name != "+")
            return &u;
    return nullptr;
}

RHosts::User *RHosts::Host::add_user(const std::string &word)
{
    // Has to be asked before add_named, which would make the entry and so hide that it is new; the
    // account is then looked up just once for a name under this host.
    bool known = find_user(entry_name(word).first) != nullptr;
    User *u = add_named(users, any_user, word);
    if (!known && u->name != "+") {
        if (const passwd *pw = getpwnam(u->name.c_str())) {
            u->uid = pw->pw_uid;
        } else {
            u->uid = 60001;
            u->allowed = false;
        }
    }
    return u;
}

bool RHosts::Host::validate_user(uid_t uid)
{
    // A user's own entry overrides "+": with the lines "alpha +" and "alpha -bob", bob is refused
    // and users without an entry pass.
    if (User *u = find_user(uid))
        return u->allowed;
    return any_user && any_user->allowed;
}

bool RHosts::Host::validate_user(const std::string &name)
{
    if (User *u = find_user(name))
        return u->allowed;
    return any_user && any_user->allowed;
}

void RHosts::Host::db_print() const
{
    std::printf("host '%s' %s\n", name.c_str(), allowed ? "+" : "-");
    for (const User &u : users)
        u.db_print();
}

void RHosts::User::db_print() const
{
    std::printf("\tuser '%s' with uid %d %s\n", name.c_str(), static_cast<int>(uid), allowed ? "+" : "-");
}
