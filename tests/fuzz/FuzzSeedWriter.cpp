// `TARGET --write-seeds DIR [LIBRARY...]` writes the target's seeds into DIR and exits; any other command line
// goes to libFuzzer unchanged.
#include "tests/fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Runs before libFuzzer takes its first input, and turns the program into a seed writer when asked
// to. It reads the libraries into memory, passes them to the target's FuzzSeeds and writes one
// numbered file per seed.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // At least three arguments are needed, because the folder is read from argv[2].
    if (*argc < 3 || std::strcmp((*argv)[1], "--write-seeds") != 0)
        return 0;
    const std::filesystem::path dir = (*argv)[2];
    std::filesystem::create_directories(dir);
    std::vector<FuzzInput> libraries;
    for (int i = 3; i < *argc; ++i) {
        std::ifstream in((*argv)[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", (*argv)[i]);
            std::exit(1);
        }
        libraries.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::vector<FuzzInput> seeds = FuzzSeeds(libraries);
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Existing files of the same name are overwritten, but higher numbers from an earlier run
        // stay.
        std::ofstream out(dir / ("seed-" + std::to_string(i)), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        if (!out) {
            std::fprintf(stderr, "cannot write seeds into %s\n", dir.c_str());
            std::exit(1);
        }
    }
    // Returning here would let libFuzzer start fuzzing with these arguments.
    std::exit(0);
}
