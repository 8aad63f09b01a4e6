// lnpref when memory runs out: the message says where, and the status is 1. Allocations of
// one chosen size fail (operator new replaced for this binary).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "cflow_msg_msgs.h"
#include "failing_new.h"
#include "i18n.h"
#include "lnpref.h"


namespace {
void put16(std::vector<std::uint8_t> &b, unsigned v)
{
    // Low byte first: 0x1234 is stored as 34 12.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t> &b, std::uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
// Appends a fixed part of 24 bytes, then the name with its terminating zero. A record with flag
// 0x1000 carries no name.
void record(std::vector<std::uint8_t> &b, unsigned flags, std::uint32_t modifiers, const std::string &name)
{
    put16(b, flags);
    put16(b, 0);
    put32(b, 3);   // line
    put16(b, 7);   // int
    put16(b, 0);
    put32(b, modifiers);
    put32(b, 0);
    put32(b, 0);
    if (!(flags & 0x1000))
        b.insert(b.end(), name.c_str(), name.c_str() + name.size() + 1);
}

// One module: file FILE, a defined function NAME with MODIFIERS, three section ends.
std::vector<std::uint8_t> module(const std::string &file, const std::string &name, std::uint32_t modifiers)
{
    // The module starts with 20 zero bytes; the total size goes into the first two once the
    // records are in. With "a.c" and "main" that is 20 + 28 + 29 + 72 = 149 bytes, and the
    // 5000-character names still fit 16 bits.
    std::vector<std::uint8_t> b(20, 0);
    record(b, 0x200, 0, file);
    record(b, 0x1, modifiers, name);
    for (int i = 0; i < 3; ++i)
        record(b, 0x1000, 0, "");
    b[0] = static_cast<std::uint8_t>(b.size());
    b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    return b;
}

struct Outcome {
    int status;
    std::string out, err;
};

// Converts INPUT into two memory streams while allocations of FAIL bytes fail; 0 lets them all
// succeed.
Outcome convert(const std::vector<std::uint8_t> &input, std::size_t fail)
{
    char *out_text = nullptr, *err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE *out = open_memstream(&out_text, &out_size);
    std::FILE *err = open_memstream(&err_text, &err_size);
    // The failing allocator is on for the conversion alone, so that the strings built for the
    // result below are not hit by it.
    failing_new::size = fail;
    failing_new::fails = fail ? failing_new::fails_at_size : nullptr;
    int status = lnpref_convert(input, Lnpref_options{}, out, err);
    failing_new::fails = nullptr;
    // The text pointers of open_memstream hold the full text after a flush or close, so both
    // streams are closed before the texts are copied.
    std::fclose(out);
    std::fclose(err);
    Outcome r{status, out_text, err_text};
    std::free(out_text);
    std::free(err_text);
    return r;
}
}

TEST(LnprefMemory, EachStageHasItsMessage)
{
    lnpref_msgs_install();
    i18n_init(".");
    // 5000 characters and the terminating zero make the 5001 bytes that the two "storing" cases
    // let fail.
    const std::string long_name(5000, 'f');
    const std::uint32_t sixteen_functions = 0xAAAAAAAA;   // int()()...() : a long type text
    struct Case {
        const char *stage;
        std::vector<std::uint8_t> input;
        std::size_t fail;
        Outcome want;
    } cases[] = {
        {"nothing fails", module("a.c", "main", 2), 0, {0, "main = int(), <a.c 3>\n", ""}},
        {"growing a name", module("a.c", long_name, 2), 7681, {1, "", "out of heap space\n"}},
        {"storing a file name", module(long_name, "main", 2), 5001, {1, "", "lnpref: out of heap space\n"}},
        {"storing a node", module("a.c", long_name, 2), 5001, {1, "", "lnpref: out of heap space\n"}},
        {"printing", module("a.c", "main", sixteen_functions), 31, {1, "", "lnpref: out of space\n"}},
    };
    for (const Case &c : cases) {
        Outcome r = convert(c.input, c.fail);
        EXPECT_EQ(r.status, c.want.status) << c.stage;
        EXPECT_EQ(r.out, c.want.out) << c.stage;
        EXPECT_EQ(r.err, c.want.err) << c.stage;
    }
    i18n_fini();
}
