// The credential a message carries after its header fields.
#ifndef BINDLE_AUTH_H
#define BINDLE_AUTH_H

#include "auth_style.h"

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
};

#endif
