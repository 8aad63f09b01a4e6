// The build-resources message: one text "host max" per build server.
#pragma once
#include <memory>
#include <string>

#include "rwvalues.h"
#include "wsk_jobmsg_ids.h"

struct Wsk_BsToolRsrcEntry {
    std::string host;
    int max;
};

class Wsk_BsToolRsrcInfoMsg : public RWMembersOf<Wsk_BsToolRsrcInfoMsg> {
public:
    static constexpr RWClassID classID = WSK_BSTOOL_RSRC_INFO_MSG_ID;
    Wsk_BsToolRsrcInfoMsg() : cursor_(servers_) {}
    // "%s %d" of host and maximum of every Wsk_ServerState in STATES, in order.
    explicit Wsk_BsToolRsrcInfoMsg(const RWSlistCollectables &states);
    Wsk_BsToolRsrcInfoMsg(const Wsk_BsToolRsrcInfoMsg &other)
        : RWMembersOf(other), servers_(other.servers_), cursor_(servers_) {}

    // Advances: the next server, or null at the end and for an element that is not a text.
    // The host ends at the first blank; max is the decimal number after it (0 when none).
    std::unique_ptr<Wsk_BsToolRsrcEntry> next();
    void reset() { cursor_.reset(); }
    RWSlistCollectables &getServers() { return servers_; }

    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return servers_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 1>{&servers_};
    }

private:
    RWSlistCollectables servers_;
    RWSlistCollectablesIterator cursor_;
};
