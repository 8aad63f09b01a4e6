// A file of collectable objects: the units of the virtual streams (rwvstream.h) in XDR form
// on a stdio file, so that an object saved to a file reads back as from a message.
#pragma once
#include <cstdio>
#include <memory>

#include "rwpersist.h"
#include "rwvstream.h"

class RWFile {
public:
    // MODE as for fopen: "r" reads, "w" and "a" write.
    RWFile(const char *path, const char *mode);
    ~RWFile();
    RWFile(const RWFile &) = delete;
    RWFile &operator=(const RWFile &) = delete;

    // The file is open and no read or write has failed.
    bool good() const;
    bool isValid() const { return file_ != nullptr; }
    // Writes what is buffered; false when that fails.
    bool Flush();

    RWvistream &in() { return *in_; }
    RWvostream &out() { return *out_; }

private:
    std::FILE *file_ = nullptr;
    XDR xdr_{};
    std::unique_ptr<RWXDRistream> in_;
    std::unique_ptr<RWXDRostream> out_;
};

// One object, as recursiveSaveOn writes it (null: the null object).
RWFile &operator<<(RWFile &file, const RWCollectable *obj);

// Reads one object of class C (or derived); any other object is destroyed and fails the file.
template <class C, class = std::enable_if_t<std::is_base_of<RWCollectable, C>::value>>
RWFile &operator>>(RWFile &file, C *&obj)
{
    file.in() >> obj;
    return file;
}
