// Credential styles of the messaging library.
#ifndef BINDLE_AUTH_STYLE_H
#define BINDLE_AUTH_STYLE_H

enum AuthStyle { Auth_UNSET = -1, Auth_NONE = 0, Auth_NULL = 1, Auth_SYS = 2 };

#endif
