/*
 * Stores the three texts of a job's identity, turning null into the empty text on the way in.
 * Comparison, equality and hash use host and user only, so two records that differ just in path
 * are equal.
 */
#include "wsk_user_host.h"

#include "rwpersist.h"

namespace {
const RWRegister<Wsk_UserHost> register_user_host{"Wsk_UserHost"};
}

Wsk_UserHost::Wsk_UserHost(const char *user, const char *host)
{
    // Goes through the setters so that null arguments are accepted; the path stays empty.
    setUser(user);
    setHost(host);
}

void Wsk_UserHost::setUser(const char *user) { user_.text(wsk_or_empty(user)); }
void Wsk_UserHost::setHost(const char *host) { host_.text(wsk_or_empty(host)); }
void Wsk_UserHost::setPath(const char *path) { path_.text(wsk_or_empty(path)); }

void Wsk_UserHost::dump(std::ostream &out) const
{
    out << "user name: " << getUser() << " host name: " << getHost() << "\n";
}

int Wsk_UserHost::compareTo(const RWCollectable *other) const
{
    const Wsk_UserHost *o = same(other);
    // An object that same() does not accept is left to the base class's ordering.
    if (!o)
        return RWCollectable::compareTo(other);
    int hosts = host_.compareTo(&o->host_), users = user_.compareTo(&o->user_);
    if (hosts > 0 || users > 0)
        return 1;
    return hosts == 0 && users == 0 ? 0 : -1;
}

bool Wsk_UserHost::isEqual(const RWCollectable *other) const
{
    const Wsk_UserHost *o = same(other);
    return o && host_.isEqual(&o->host_) && user_.isEqual(&o->user_);
}

