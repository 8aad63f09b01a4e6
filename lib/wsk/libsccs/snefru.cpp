/*
 * Hashes a byte string by chaining: each chunk fills words 4-15 of a 16-word state, and the four
 * words Hash512 returns go back into words 0-3 for the next chunk. After the data, one more
 * compression takes in the message length in bits, so texts that differ only in trailing zero
 * bytes, which padding would hide, end in different last blocks. The state starts at zero for each
 * call.
 */
#include "snefru.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libsccs_cat.h"

namespace {

constexpr int chunk_bytes = 48;  // 12 words of the 16-word state
// The running rotations are 16, 24, 40 and 64 bits, so in one pass each of a word's four bytes
// serves once as box index and the word ends in its first alignment.
constexpr int shifts[4] = {16, 8, 16, 24};

inline std::uint32_t rotr(std::uint32_t w, int n) { return (w >> n) | (w << (32 - n)); }

// One compression: STATE (chaining value in words 0-3, chunk in 4-15) to OUT (4 words).
void Hash512(std::uint32_t out[4], const std::uint32_t state[16], int passes)
{
    std::uint32_t block[16];
    std::memcpy(block, state, sizeof block);
    for (int p = 0; p < passes; ++p) {
        const std::uint32_t *box0 = standardSBoxes[2 * p];
        const std::uint32_t *box1 = standardSBoxes[2 * p + 1];
        for (int shift : shifts) {
            for (int i = 0; i < 16; ++i) {
                // Words 0 and 1 use box0, 2 and 3 box1, 4 and 5 box0 again. Order matters: word i
                // changes word i+1 before that one is looked up.
                const std::uint32_t *box = ((i / 2) % 2) ? box1 : box0;
                std::uint32_t entry = box[block[i] & 0xff];
                block[(i + 15) & 15] ^= entry;
                block[(i + 1) & 15] ^= entry;
            }
            for (auto &w : block)
                w = rotr(w, shift);
        }
    }
    for (int k = 0; k < 4; ++k)
        out[k] = state[k] ^ block[15 - k];
}

// Copies the next chunk of *DATA (at most 48 of its *LEFT bytes) into CHUNK, zero-filled, and
// moves past it; the result is the chunk's length (0 at the end).
std::size_t ReadChunk(const unsigned char *&data, std::size_t &left, unsigned char chunk[chunk_bytes])
{
    std::size_t n = left < std::size_t(chunk_bytes) ? left : std::size_t(chunk_bytes);
    std::memset(chunk, 0, chunk_bytes);
    // Skipped at the end of the data, where the pointer may be null.
    if (n)
        std::memcpy(chunk, data, n);
    data += n;
    left -= n;
    return n;
}

// Packs the chunk's bytes into words 4-15 of STATE, first byte most significant.
void ConvertChunkOfBytes(std::uint32_t state[16], const unsigned char *bytes)
{
    for (int w = 0; w < 12; ++w) {
        const unsigned char *b = bytes + 4 * w;
        state[4 + w] = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                       (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
    }
}

[[noreturn]] void ErrAbort(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
    std::exit(1);
}

void finish(std::uint32_t state[16], std::uint64_t counter, std::uint32_t out[4], int passes)
{
    for (int w = 4; w < 14; ++w)
        state[w] = 0;
    state[14] = std::uint32_t(counter >> 32);
    state[15] = std::uint32_t(counter);
    Hash512(out, state, passes);
}

int checked_passes(int passes)
{
    // Pass p reads boxes 2p and 2p+1, so 8 passes use up the 16 boxes.
    if (passes < 1)
        return 1;
    return passes > 8 ? 8 : passes;
}

}  // namespace

void Increment64BitCounter(std::uint64_t &counter, std::size_t len)
{
    std::uint64_t bits = std::uint64_t(len) * 8;
    // Unsigned addition wraps, so a smaller sum means overflow.
    if (counter + bits < counter)
        ErrAbort(libsccs_text(SCCS_COUNTER_OVERFLOW));
    counter += bits;
}

void snefru_bytes(const void *data, std::size_t len, std::uint32_t out[4], int passes)
{
    passes = checked_passes(passes);
    const unsigned char *p = static_cast<const unsigned char *>(data);
    std::uint32_t state[16] = {};
    std::uint64_t counter = 0;
    unsigned char chunk[chunk_bytes];
    // 50 bytes give chunks of 48 and 2, counting 400 bits; empty input goes straight to finish().
    while (std::size_t n = ReadChunk(p, len, chunk)) {
        Increment64BitCounter(counter, n);
        ConvertChunkOfBytes(state, chunk);
        Hash512(state, state, passes);
    }
    finish(state, counter, out, passes);
}

void snefru(const char *text, std::uint32_t out[4], int passes)
{
    snefru_bytes(text, std::strlen(text), out, passes);
}
