// String literals written as objects of their own, as the data output's text shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "code.h"
#include "codegen/sd.h"
#include "driver.h"
#include "opst.h"
#include "options.h"
#include "tables_support.h"
#include "tree_build.h"

namespace {
// The text the data output writes while WRITE runs.
template <class F> std::string text_of(F write)
{
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *m = open_memstream(&buf, &size);
    sdHandle = sdOpen(m);
    write();
    sdClose(sdHandle, 0);
    std::fclose(m);
    std::string out(buf, size);
    std::free(buf);
    return out;
}

TEST(DataOutput, SeparateLiteralsAreLabelledObjects)
{
    init_tables();
    mkdope();
    std::string writable = text_of([] { cg_strinit(tr_string("ab", 3, false), 0, true, true); });
    EXPECT_NE(writable.find("\t.section\t.data1\n"), std::string::npos) << writable;
    EXPECT_NE(writable.find(":\n\t.byte\t0x61,0x62,0x00\n"), std::string::npos) << writable;
    std::string read_only = text_of([] { cg_strinit(tr_string("ab", 3, false), 5, true, false); });
    EXPECT_NE(read_only.find("\t.section\t.rodata1\n"), std::string::npos) << read_only;
    EXPECT_NE(read_only.find(":\n\t.byte\t0x61,0x62,0x00,0x00,0x00\n"), std::string::npos) << read_only;
    // under -s trconst an equal literal is written once
    stringconst = 1;
    std::string pooled = text_of([] {
        cg_strinit(tr_string("xy", 3, false), 0, true, false);
        cg_strinit(tr_string("xy", 3, false), 0, true, false);
    });
    stringconst = 0;
    EXPECT_EQ(pooled.find("0x78"), pooled.rfind("0x78")) << pooled;
}
}  // namespace
