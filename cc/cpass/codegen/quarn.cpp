// Code generator (stand-in): records its calls.
#include "quarn.h"

#include <cstdio>
#include <cstring>

#include "ir/orrel.h"
#include "ysupport.h"

namespace {
// Gains one line for each call received and is never cleared; quarn_calls hands out this vector
// itself, so a later call can invalidate iterators into it.
std::vector<std::string> calls;
bool trace = false;

void record(const std::string &line)
{
    calls.push_back(line);
    if (trace)
        std::fprintf(stderr, "quarn: %s\n", line.c_str());
}
}

const std::vector<std::string> &quarn_calls() { return calls; }

void yInit(int argc, char **argv)
{
    std::string line = "yInit";
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-di") == 0)
            yDumpInput = 1;
        if (std::strcmp(argv[i], "-dtr") == 0)
            yDEVTRACE = 1;
        // Sticky: once yDEVTRACE has been seen set, whether by -dtr here or before the call,
        // tracing stays on for the rest of the run.
        trace = trace || yDEVTRACE;
        line += std::string(" ") + argv[i];
    }
    record(line);
}

void ySideDoor(const char *file) { record(std::string("ySideDoor ") + file); }

// HDR must not be null, but a null name or segment is recorded as (nil) and a missing block or
// leaf as -1.
void yIR(ir::Hdr *hdr, ir::Block *first_block, ir::Leaf *first_leaf, ir::Segment *first_seg)
{
    char text[256];
    // The line is cut at 255 characters, so a very long procedure name costs it its tail.
    std::snprintf(text, sizeof text,
                  "yIR %s version %d.%d.%d offsets %u %u %u %u %u %u %u %u %u block %d leaf %d seg %s",
                  hdr->name ? hdr->name : "(nil)", hdr->version[0], hdr->version[1], hdr->version[2],
                  hdr->triple_off, hdr->block_off, hdr->leaf_off, hdr->seg_off, hdr->string_off,
                  hdr->loop_off, hdr->loop_end, hdr->list_off, hdr->rec_len,
                  first_block ? first_block->number : -1, first_leaf ? first_leaf->number : -1,
                  first_seg ? first_seg->name : "(nil)");
    record(text);
}

void yShutDown() { record("yShutDown"); }
