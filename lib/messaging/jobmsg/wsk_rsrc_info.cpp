/*
 * Turns server states into texts of host, blank and maximum, and reads them back one at a time.
 * The constructor writes one text for each Wsk_ServerState and skips other elements; next splits
 * the text at the cursor, so a server h1 with maximum 4 travels as "h1 4".
 */
#include "wsk_rsrc_info.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "rwpersist.h"
#include "wsk_cmd_output.h"
#include "wsk_server_state.h"

namespace {

const RWRegister<Wsk_BsToolRsrcInfoMsg> register_rsrc{"Wsk_BsToolRsrcInfoMsg"};

// Leading blanks, an optional sign, digits up to the first non-digit; saturates at the
// limits of int.
int leading_number(const char *p)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    // Stopping at INT_MAX + 1 keeps value * 10 within long long and still lets -2147483648
    // through; without a minus sign the limit becomes INT_MAX.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        value = std::min<long long>(value * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min<long long>(value, INT_MAX);
    return static_cast<int>(value);
}

}  // namespace

Wsk_BsToolRsrcInfoMsg::Wsk_BsToolRsrcInfoMsg(const RWSlistCollectables &states) : cursor_(servers_)
{
    for (std::size_t i = 0; i < states.entries(); ++i) {
        const auto *state = dynamic_cast<const Wsk_ServerState *>(states.at(i));
        if (!state)
            continue;
        std::string text = state->getHost();
        text += ' ';
        text += std::to_string(state->maximum());
        servers_.append(new RWCollectableString(std::move(text)));
    }
}

// "h1 4x" gives h1 and 4, and a text without a blank gives max 0. Null means the end or an element
// that is not a text.
std::unique_ptr<Wsk_BsToolRsrcEntry> Wsk_BsToolRsrcInfoMsg::next()
{
    const char *text = wsk_text_of(cursor_());
    if (!text)
        return nullptr;
    std::string host = text;
    std::size_t blank = host.find(' ');
    int max = 0;
    if (blank != std::string::npos) {
        max = leading_number(text + blank + 1);
        host.resize(blank);
    }
    return std::unique_ptr<Wsk_BsToolRsrcEntry>(new Wsk_BsToolRsrcEntry{std::move(host), max});
}

int Wsk_BsToolRsrcInfoMsg::compareTo(const RWCollectable *other) const
{
    const Wsk_BsToolRsrcInfoMsg *o = same(other);
    return servers_.compareTo(o ? &o->servers_ : other);
}

bool Wsk_BsToolRsrcInfoMsg::isEqual(const RWCollectable *other) const
{
    const Wsk_BsToolRsrcInfoMsg *o = same(other);
    return o && servers_.isEqual(&o->servers_);
}

