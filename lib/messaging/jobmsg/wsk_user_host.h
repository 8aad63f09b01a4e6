// The user, host and path of a job.
#pragma once
#include <ostream>

#include "rwvalues.h"
#include "wsk_jobmsg_ids.h"

class Wsk_UserHost : public RWMembersOf<Wsk_UserHost> {
public:
    static constexpr RWClassID classID = WSK_USER_HOST_ID;
    Wsk_UserHost() = default;
    Wsk_UserHost(const char *user, const char *host);

    const char *getUser() const { return user_.data(); }
    const char *getHost() const { return host_.data(); }
    const char *getPath() const { return path_.data(); }
    void setUser(const char *user);
    void setHost(const char *host);
    void setPath(const char *path);  // null stores the empty text
    void dump(std::ostream &out) const;

    // 1 when host or user compares greater, 0 when both are equal, else -1.
    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return host_.hash() + user_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 3>{&user_, &host_, &path_};
    }

private:
    RWCollectableString user_;
    RWCollectableString host_;
    RWCollectableString path_;
};

// TEXT, or "" for null.
inline const char *wsk_or_empty(const char *text) { return text ? text : ""; }
