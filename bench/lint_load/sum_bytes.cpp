// Reads every file named with stdio and prints the sum of its bytes: the floor of lint_load.
#include <cstdio>

int main(int argc, char **argv)
{
    unsigned long sum = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE *f = std::fopen(argv[i], "rb");
        if (!f)
            return 1;
        int c;
        while ((c = std::getc(f)) != EOF)
            sum += static_cast<unsigned>(c);
        std::fclose(f);
    }
    std::printf("%lu\n", sum);
    return 0;
}
