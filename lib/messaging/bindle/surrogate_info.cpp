/*
 * Packs a proxy's greeting into a message and unpacks it in the same field order.
 */
#include "surrogate_info.h"

#include "msg.h"

void SurrogateInfo::encode(MsgSnd &msg) const
{
    msg.p_char('S');
    msg.p_char('I');
    msg.p_int(format);
    msg.p_bool(peer_flag);
    msg.p_int(protocol_version);
}

bool SurrogateInfo::decode(MsgRcv &msg)
{
    char s = 0, i = 0;
    int fmt = 0;
    bool ok = msg.p_char(s) && msg.p_char(i) && msg.p_int(fmt) && s == 'S' && i == 'I' && fmt == format;
    // The last two fields are optional: absent ones become false and -1.
    peer_flag = ok && msg.more() ? msg.p_bool() : false;
    protocol_version = ok && msg.more() ? msg.p_int() : -1;
    msg.ignore_rest();
    return ok;
}
