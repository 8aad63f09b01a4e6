// Runs a fuzz entry (lintpass's loader or lnpref's reader) over the files of the given
// directories (or files).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>


// Only declared here, so the program must be linked with one fuzz entry that defines it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    std::size_t count = 0;
    auto run = [&](const std::filesystem::path &p) {
        // A path that can't be opened gives an empty string, so the entry still runs on zero bytes
        // and the input is counted.
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        ++count;
    };
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            // Subdirectories are not entered, and the order of the files is unspecified.
            for (const auto &entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file())
                    run(entry.path());
        } else {
            run(p);
        }
    }
    std::cerr << "replayed " << count << " inputs\n";
    return 0;
}
