// Command locks: the "locks" file (version 1) holds one line per running command,
//     <read|write> <command> <pid> <host> <user> <start time, seconds since the epoch>
// Many readers may share a workspace; a writer needs it alone. A line stays until its
// command removes it (or "workspace locks -r" removes it by number); the next lock request
// removes the line of a command of this host whose process is gone. The file's metadata lock guards only the test-and-add and the removal.
#pragma once
#include <ctime>
#include <memory>
#include <string>

#include "wsk_metadata.h"
#include "wsk_workspace.h"

enum { WSK_READ_LOCK = 1, WSK_WRITE_LOCK = 2 };

class Wsk_cmdlock {
public:
    Wsk_cmdlock() = default;
    // A lock of this process: the command's base name, pid, host, login name, now.
    Wsk_cmdlock(int type, Wsk_workspace *ws);
    // A line of the locks file; missing fields keep "Unknown", pid -1 and time 0.
    Wsk_cmdlock(const char *line, Wsk_workspace *ws);
    Wsk_cmdlock(const Wsk_cmdlock &) = delete;
    Wsk_cmdlock &operator=(const Wsk_cmdlock &) = delete;

    // The file line, without the newline.
    std::string format_lock_line() const;
    const char *type_str() const;
    const char *i18n_type_str() const;
    // "    User ... (pid N)\n        on HOST for [D days, ][H hours, ]M minutes\n", aged at NOW
    // (0: the present time).
    std::string format_msg(std::time_t now = 0) const;

    std::unique_ptr<Wsk_cmdlock> copy() const;
    // 1 when all fields but the workspace are equal.
    int compare(const Wsk_cmdlock *other) const;
    void print() const;

    int type = WSK_READ_LOCK;
    std::string command;
    int pid = -1;
    std::string host;
    std::string user;
    long time = 0;
    Wsk_workspace *workspace = nullptr;  // not owned
    std::string raw_line;                // the line as read from the file ("" for a new lock)
};

class Wsk_cmdlocklist : public Wsk_typed_list<Wsk_cmdlock, Wsk_cmdlocklist> {
public:
    // Null when the list is empty, else the refusal 2021.
    Wsk_errp obtain_write_lock(Wsk_workspace *ws);
    // Null when no write lock is listed, else the refusal 2021.
    Wsk_errp obtain_read_lock(Wsk_workspace *ws);
    // Error 2021 listing every lock (TYPE 2) or the write locks (TYPE 1).
    Wsk_errp deny_lock(int type, Wsk_workspace *ws);
};

class Wsk_md_locks : public Wsk_metadata {
public:
    Wsk_md_locks(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "locks", 1) {}
    // Entries are Wsk_cmdlock objects.
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;
};
