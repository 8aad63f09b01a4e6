// The text buffer's life across a compilation, the fix-up list and the entry sizes.
#include "textbuf.h"

#include <utility>

yTextBuffer yText;
std::vector<yFixup> yFixups;

namespace {
// Indexed by entry number; -1 marks an entry whose size has not been set.
std::vector<std::int32_t> entry_sizes;
}

void yRecordFixup(std::uint32_t code, int section, std::uint32_t offset, int plus, int minus, std::uint32_t addend)
{
    yFixups.push_back({code, section, offset, plus, minus, addend});
}

void yInitText()
{
    yText = yTextBuffer();
    entry_sizes.clear();
}

// Moves the contents out to the caller and puts an empty buffer in their place.
yTextBuffer yEndText() { return std::exchange(yText, yTextBuffer()); }

void ySetEntrySize(int entry, std::int32_t size)
{
    // Entries may arrive in any order: setting entry 3 first leaves 0 to 2 at -1.
    if (entry_sizes.size() <= static_cast<std::size_t>(entry))
        entry_sizes.resize(static_cast<std::size_t>(entry) + 1, -1);
    entry_sizes[static_cast<std::size_t>(entry)] = size;
}

std::int32_t yEntrySize(int entry)
{
    return entry >= 0 && static_cast<std::size_t>(entry) < entry_sizes.size() ? entry_sizes[static_cast<std::size_t>(entry)] : -1;
}

void yRefreshText()
{
    yInitText();
    // yInitText() leaves the fix-ups alone, so they are cleared here.
    yFixups.clear();
}
