// A routine of grist emitted by a test, taken through the first expansion; its icode as
// normalised lines.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "firstexp.h"
#include "grist.h"
#include "quarn.h"
#include "temps.h"
#include "ysupport.h"

namespace {
using Lines = std::vector<std::string>;

class IcodeTest : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        yRtn.emplace_back();
        yRtn.back().name = "r";
        yNextRnbr = 16;
        f = yDefineEntry(ySeSymbol("f"));
        g = ySeSymbol("g");
        label = yDefineLabel(ySeSymbol(".L1"));
        yFrameSize = 0;
    }
    void TearDown() override { yDEVTRACE = 0; }
    // The routine's icode, one normalised line per instruction.
    static Lines translate()
    {
        yFlushGrist();
        yCurRtn().registers = yNextRnbr;
        yExpandRoutine();
        testing::internal::CaptureStderr();
        const auto &blocks = yCurRtn().blocks;
        for (int b = 0; b != -1; b = blocks[b].next)
            yDumpIcodeCv(yIcode[b], blocks[b].first, blocks[b].last);
        return lines(testing::internal::GetCapturedStderr(), "");
    }
    // The lines of TEXT that begin with PREFIX, without it and with blanks collapsed.
    static Lines lines(const std::string &text, const std::string &prefix)
    {
        std::istringstream in(text);
        Lines out;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            line.erase(0, prefix.size());
            if (line.compare(0, 2, "\t[") == 0)
                line.erase(0, line.find(']') + 1);
            std::istringstream words(line);
            std::string w, joined;
            while (words >> w)
                joined += (joined.empty() ? "" : " ") + w;
            out.push_back(joined);
        }
        return out;
    }
    int f = -1, g = -1, label = -1;
};

}  // namespace
