// Access control. The file access_control (version 2) holds one entry per operation:
//     <operation> <values>
// values separated by runs of colons, commas, blanks and tabs. A value is a user name, "@"
// and a netgroup, or "-" and a user or netgroup that is refused. Values are taken left to
// right and the first that matches decides; no values grant everybody; "-" alone refuses
// everybody; no matching value refuses. An operation without an entry takes its built-in
// default (the workspace's creator alone for ferryin-to, workspace-delete, workspace-move and
// workspace-reparent; everybody for the rest). Comment lines above an entry belong to it and
// are written back above it.
#pragma once
#include <memory>
#include <string>

#include "wsk_metadata.h"
#include "wsk_workspace.h"

class Wsk_access {
public:
    Wsk_access() = default;
    // Copies CMTS and VALUES (either may be null).
    Wsk_access(const Wsk_strlist *cmts, const char *operation, const Wsk_strlist *values);
    Wsk_access(const Wsk_access &) = delete;
    Wsk_access &operator=(const Wsk_access &) = delete;

    void set_cmts(const Wsk_strlist *cmts);
    void set_values(const Wsk_strlist *values);
    std::unique_ptr<Wsk_access> copy() const;
    // 1 when the operations and the value lists are equal.
    int compare(const Wsk_access *other) const;
    void print() const;
    // 1 when USER is granted (see the top of this file).
    int access(const char *user) const;

    const Wsk_strlist *cmts() const { return cmts_.get(); }  // null when none
    const char *operation() const { return operation_.c_str(); }
    const Wsk_strlist *values() const { return values_.get(); }  // null when none

private:
    Wsk_strlist_ptr cmts_;
    std::string operation_;
    Wsk_strlist_ptr values_;
};

class Wsk_accesslist : public Wsk_typed_list<Wsk_access, Wsk_accesslist> {
public:
    // The first entry for OPERATION, or null.
    Wsk_access *find_operation(const char *operation) const;
};

class Wsk_md_access : public Wsk_metadata {
public:
    Wsk_md_access(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "access_control", 2) {}
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;
    // Version 1 to 2: the version line is rewritten in place.
    Wsk_errp conversion() override;
    // The entry's comment lines, each with a newline ("" when all are empty).
    std::string format_comment(const void *entry) override;
    // "<operation><tabs to column 24, or one blank><values joined by :>\n".
    std::string format_entry(const void *entry) override;
    // Writes the commented default file of a new workspace (messages 94 and 95, then the nine
    // defaults); prints warning 2065 when the creator was unknown and "-" was written.
    Wsk_errp create_default_file();
};

// The built-in default of OPERATION, or null for a name outside the nine operations.
std::unique_ptr<Wsk_access> wsk_acl_get_default(Wsk_workspace *ws, const char *operation);

// Null when the current user may perform OPERATION on WS; else error 2065 with the refusal
// text. A user without a login name is refused with error 2007.
Wsk_errp wsk_check_access(const char *operation, Wsk_workspace *ws);
// The same test for commands that only report: a refusal (or an unknown user) is printed as
// a warning and the result is null; errors reading the file are returned.
Wsk_errp wsk_check_access_warning(const char *operation, Wsk_workspace *ws);

// The look-ups behind netgroup values. Each may be null for the system's own: innetgr,
// the host name (uname) and the secure-RPC domain (getdomainname; "(none)" counts as
// empty). Tests give their own.
struct Wsk_netgroup_ops {
    int (*innetgr)(const char *netgroup, const char *host, const char *user, const char *domain);
    std::string (*hostname)();
    std::string (*domain)();
};
// OPS null: the system's look-ups.
void wsk_acl_set_netgroup_ops(const Wsk_netgroup_ops *ops);
