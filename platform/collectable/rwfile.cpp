/*
 * Binds one stdio file to an XDR stream and puts both virtual streams on it, failing at once the
 * one that goes against the opening mode. Saving an object and the file forms of the guts do
 * nothing when the file did not open.
 */
#include "rwfile.h"

RWFile::RWFile(const char *path, const char *mode)
{
    file_ = std::fopen(path, mode);
    if (!file_)
        return;
    xdrstdio_create(&xdr_, file_, mode[0] == 'r' ? XDR_DECODE : XDR_ENCODE);
    in_ = std::make_unique<RWXDRistream>(&xdr_);
    out_ = std::make_unique<RWXDRostream>(&xdr_);
    // A stream that cannot be used in this file's direction fails at once.
    (mode[0] == 'r' ? static_cast<RWvios &>(*out_) : static_cast<RWvios &>(*in_)).setFail();
}

RWFile::~RWFile()
{
    if (!file_)
        return;
    // Destroying a stdio XDR stream flushes its file, so this must come before the close.
    xdr_destroy(&xdr_);
    std::fclose(file_);
}

bool RWFile::good() const { return file_ && (in_->good() || out_->good()) && !std::ferror(file_); }

bool RWFile::Flush() { return file_ && std::fflush(file_) == 0; }

RWFile &operator<<(RWFile &file, const RWCollectable *obj)
{
    if (file.isValid())
        recursiveSaveOn(file.out(), obj);
    return file;
}

void RWCollectable::restoreGuts(RWFile &file)
{
    if (file.isValid())
        restoreGuts(file.in());
}

void RWCollectable::saveGuts(RWFile &file) const
{
    if (file.isValid())
        saveGuts(file.out());
}
