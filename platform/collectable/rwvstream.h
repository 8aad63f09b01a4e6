// Virtual streams of primitives and their XDR form over a caller's XDR stream. Every unit
// is four bytes; texts are written as their length twice and their bytes (stream version 1).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <rpc/xdr.h>

class RWCollectable;

class RWvios {
public:
    virtual ~RWvios() = default;
    bool good() const { return !failed_; }
    bool fail() const { return failed_; }
    // A primitive could not be read or written: the input ended (or the output refused).
    bool eof() const { return eof_; }
    void setFail() { failed_ = true; }
    void setEof() { failed_ = eof_ = true; }
    int version() const { return 1; }

private:
    bool failed_ = false;
    bool eof_ = false;
};

class RWvistream : public RWvios {
public:
    // Each returns false, leaving the value alone, when the stream is not good or the
    // primitive cannot be read (the stream is then failed).
    virtual bool get(std::int32_t &v) = 0;
    virtual bool get(std::uint32_t &v) = 0;
    // N bytes followed by zero bytes up to a multiple of four.
    virtual bool getOpaque(char *buf, std::size_t n) = 0;
    // A text: its length twice, then its bytes. Bytes beyond the first length are dropped;
    // the text grows as its bytes arrive.
    bool getString(std::string &text);

    // The table of one message being restored (see rwpersist.h).
    struct Entry {
        RWCollectable *object;  // null for the null object and for class names
        bool complete;
        bool is_name;
        std::string name;
        int height;  // levels of nesting of the object, itself included
    };
    std::vector<Entry> restored;
    int depth = 0;
    int deepest = 0;  // the deepest level reached by the object being read
    std::size_t copied_bytes = 0;
};

class RWvostream : public RWvios {
public:
    virtual bool put(std::int32_t v) = 0;
    virtual bool put(std::uint32_t v) = 0;
    virtual bool putOpaque(const char *buf, std::size_t n) = 0;
    bool putString(const std::string &text);

    // The table of one message being saved.
    std::unordered_map<const RWCollectable *, std::int32_t> saved;
    std::map<std::string, std::int32_t> saved_names;
    std::int32_t next_number = 1;
    int depth = 0;
};

class RWXDRistream : public RWvistream {
public:
    explicit RWXDRistream(XDR *xdrs) : xdrs_(xdrs) {}
    bool get(std::int32_t &v) override;
    bool get(std::uint32_t &v) override;
    bool getOpaque(char *buf, std::size_t n) override;
    XDR *xdrs() const { return xdrs_; }

private:
    template <class X, class T> bool read_unit(bool_t (*fn)(XDR *, X *), T &v)
    {
        X x;
        if (!good())
            return false;
        if (!fn(xdrs_, &x)) {
            setEof();
            return false;
        }
        v = x;
        return true;
    }

    XDR *xdrs_;
};

class RWXDRostream : public RWvostream {
public:
    explicit RWXDRostream(XDR *xdrs) : xdrs_(xdrs) {}
    bool put(std::int32_t v) override;
    bool put(std::uint32_t v) override;
    bool putOpaque(const char *buf, std::size_t n) override;
    XDR *xdrs() const { return xdrs_; }

private:
    template <class X, class T> bool write_unit(bool_t (*fn)(XDR *, X *), T v)
    {
        X x = v;
        if (good() && !fn(xdrs_, &x))
            setEof();
        return good();
    }

    XDR *xdrs_;
};
