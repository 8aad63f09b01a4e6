// Parent and children links. A child's parent file names its parent; the parent's children
// file lists its children; each line is the other workspace's network name (a path, or
// host:path), read into a new Wsk_workspace. The nqrparent file may stand in for the parent
// file: its one line "*<id>" names a branch of the older environment, rooted at
// "/nqr/br.<id>/vcs". The link operations themselves are members of Wsk_workspace
// (wsk_workspace.h).
#pragma once
#include "wsk_metadata.h"
#include "wsk_workspace.h"

// "parent", version 1: entries are Wsk_workspace objects (read into a Wsk_wslist); only the
// first counts.
class Wsk_md_parent : public Wsk_metadata {
public:
    Wsk_md_parent(Wsk_workspace *ws, const char *md_dir) : Wsk_md_parent(ws, md_dir, "parent") {}
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;

protected:
    Wsk_md_parent(Wsk_workspace *ws, const char *md_dir, const char *name) : Wsk_metadata(ws, md_dir, name, 1) {}
};

// "nqrparent", version 1: read and removed, never written by this library.
class Wsk_md_nqrparent : public Wsk_md_parent {
public:
    Wsk_md_nqrparent(Wsk_workspace *ws, const char *md_dir) : Wsk_md_parent(ws, md_dir, "nqrparent") {}
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;
};

// "children", version 1: one Wsk_workspace per line.
class Wsk_md_children : public Wsk_metadata {
public:
    Wsk_md_children(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "children", 1) {}
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;
};

// A workspace of the older environment: its parent is recorded in the nqrparent file.
class Wsk_ws_nqrparent : public Wsk_workspace {
public:
    using Wsk_workspace::Wsk_workspace;
    Wsk_errp new_md_parent(Wsk_workspace *ws, std::unique_ptr<Wsk_md_parent> &out) override;
};

// Fills WS from one parent or children line: the first word; a host:path that names no
// local path keeps the word as wsname and netname (a workspace on an unreachable host);
// netpath is the word as written for host:path forms.
Wsk_errp parse_parent_child_line(Wsk_workspace *ws, const char *line);
// The workspace of an nqrparent line "*<id>": root "/nqr/br.<id>/vcs", netname the whole
// line, the older environment's options.
Wsk_errp wsk_build_ws_for_env(const char *line, std::unique_ptr<Wsk_workspace> &out);

// True when one root lies inside the other; LONGER and SHORTER (optional) get the inner and
// outer names.
bool wsk_ws_nested(const char *a, const char *b, std::string *longer, std::string *shorter);

// The directory-service look-up of an older-environment branch: runs
// "ypmatch <id> nqr.branch.byid" (argument vector, PATH search) and reads "<key> <name>
// <host>"; false when the command is missing or gives no such line.
bool wsk_nqr_branch_lookup(const char *id, std::string &name, std::string &host);
