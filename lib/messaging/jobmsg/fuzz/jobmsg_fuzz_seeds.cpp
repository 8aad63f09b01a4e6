// Writes the seed corpus of the fuzz target into the directory given: the worked messages,
// the stream cases of the tests, truncations, deep and self-naming lists, huge lengths, and
// elements of the wrong class.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "jobmsg_examples.h"
#include "rw_stream_cases.h"
#include "wsk_server_state.h"

namespace {

const RWRegister<NamedThing> register_named{"NamedThing"};

// Set by main before the first call of seed, which joins every name to it.
std::string dir;
int written = 0;

// ofstream creates or truncates the file but makes no directory, so the one given has to exist; a
// second run replaces the files of the same names.
void seed(const std::string &name, const Bytes &bytes)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

// N is capped at the size, so a cut past the end yields the whole of B.
Bytes prefix(const Bytes &b, std::size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

// The job-start example with the unit at OFFSET replaced by VALUE.
Bytes start_with(std::size_t offset, std::uint32_t value)
{
    Bytes b = hex(job_start_hex);
    Bytes u = unit(value);
    // Overwrites in place, so the message keeps its size; OFFSET plus the unit's size must not
    // pass the end of B.
    std::copy(u.begin(), u.end(), b.begin() + offset);
    return b;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: jobmsg_fuzz_seeds DIRECTORY\n");
        return 2;
    }
    dir = argv[1];
    const Bytes start = hex(job_start_hex), result = hex(job_result_hex), rsrc = hex(rsrc_info_hex);
    seed("start", start);
    seed("result", result);
    seed("rsrc", rsrc);
    seed("all-three", start + result + rsrc);
    // 86 is half of the result's 172 bytes and no multiple of 4, so the second message stops
    // inside a unit.
    seed("one-and-a-half", start + prefix(result, 86));
    // Lengths 2, 8, 14 and so on up to 302 fall inside a unit and on a unit's end by turns.
    for (std::size_t n = 2; n < start.size(); n += 6)
        seed("start-cut-" + std::to_string(n), prefix(start, n));
    // Lengths 4, 12, 20 up to 164 are multiples of 4, so these cuts fall between units.
    for (std::size_t n = 4; n < result.size(); n += 8)
        seed("result-cut-" + std::to_string(n), prefix(result, n));

    int i = 0;
    for (const std::string &u : encoding_units())
        seed("encoding-" + std::to_string(i++), units(u));
    i = 0;
    for (const FailCase &c : failure_cases())
        seed("failure-" + std::to_string(i++), units(c.units));

    // Byte 88 holds the first of the target's two length units; the cut at 100 comes right after
    // the text "all".
    seed("start-target-length-ffffffff", prefix(start_with(88, 0xffffffff), 100));
    // Byte 40 is the class number in the header of the job id, so a number's value follows under a
    // text's class.
    seed("start-job-id-as-text", start_with(40, RW_COLLECTABLE_STRING_ID));
    // Byte 116 is the command count; the cut at 150 falls inside the unit that closes the first
    // command's options.
    seed("start-count-ffffffff", prefix(start_with(116, 0xffffffff), 150));
    // 40 2 refers back to the second object begun: the message is 1 and its list 2, so the list is
    // its own element. In the next seed 40 1 names the message.
    seed("rsrc-list-naming-itself", units("3a 310 7b 3a 8033 7b 1 40 2 7d 7d"));
    seed("rsrc-list-naming-message", units("3a 310 7b 3a 8033 7b 1 40 1 7d 7d"));

    auto wrong_start = example_job_start();
    auto &commands = wrong_start->getServerJob().getJob().getCommands();
    commands.append(new RWCollectableInt(5));
    commands.append(example_job_start().release());
    commands.append(nullptr);
    seed("start-wrong-elements", encode(wrong_start.get()));
    auto wrong_result = example_job_result();
    wrong_result->getJobResult().getOutput().getCommands().append(new RWCollectableInt(7));
    wrong_result->getJobResult().getOutput().getCommands().append(example_job_result().release());
    seed("result-wrong-elements", encode(wrong_result.get()));
    auto wrong_rsrc = example_rsrc_info();
    wrong_rsrc->getServers().append(new RWCollectableInt(1));
    wrong_rsrc->getServers().append(nullptr);
    wrong_rsrc->getServers().append(new RWCollectableString("h2 3"));
    seed("rsrc-wrong-elements", encode(wrong_rsrc.get()));
    Wsk_ServerState state(3, "h", "u");
    state.setPath("/p");
    Bytes state_bytes = encode(&state);
    // Written before the user's byte is overwritten, so both forms reach the corpus.
    seed("server-state", state_bytes);
    *std::find(state_bytes.begin(), state_bytes.end(), 'u') = 0;  // the user "u" becomes a NUL
    seed("server-state-nul-user", state_bytes);
    std::printf("%d seeds\n", written);
    return 0;
}
