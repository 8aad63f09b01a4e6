// Workspace names for the file subcommands: the default workspace and the existence check.
#pragma once
#include <libintl.h>

#include <memory>
#include <string>

#include "ksm_services.h"
#include "wsk_err.h"
#include "wsk_path.h"
#include "wsk_workspace.h"

// NAME's workspace, which must exist: error 2016 otherwise.
inline Wsk_errp ws_existing_ws(const char *name, std::unique_ptr<Wsk_workspace> &out)
{
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(name, &err);
    if (err)
        return err;
    if (!ws->exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, gettext("Workspace \"%s\" does not exist"), name);
    out = std::move(ws);
    return nullptr;
}

// KEYSTOW_WS, else the workspace holding the current directory (error 2020 for none).
inline Wsk_errp ws_default_name(std::string &out)
{
    char buf[WSK_PATH_MAX];
    getenv_keystow_ws(buf);
    if (!*buf)
        wsk_find_containing_ws(buf, ".");
    if (!*buf)
        return wsk_make_err(WSK_E_USAGE, 0, "%s", gettext("You must specify a workspace name"));
    out = buf;
    return nullptr;
}

inline Wsk_errp ws_default_existing_ws(std::unique_ptr<Wsk_workspace> &out)
{
    std::string name;
    if (Wsk_errp e = ws_default_name(name))
        return e;
    return ws_existing_ws(name.c_str(), out);
}
