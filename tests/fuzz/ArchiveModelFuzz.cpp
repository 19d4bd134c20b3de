// Sequences of changes to an archive drawn from the fuzzer's bytes: additions, deletions, renames, moves, new
// folders, item details, resizes, tags and categories, flushed where the bytes say. After each flush the archive
// must hold what its model holds, with listings and item details as the plain rewrite writes them
// (tests/engine/model/ArchiveModel.h, which the engine tests run from seeds).
#include "model/ArchiveModel.h"
#include "tests/fuzz/FuzzTarget.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

struct WorkFolder {
    std::string path;

    WorkFolder()
    {
        path = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/cofrix-model-XXXXXX");
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
    }
    ~WorkFolder() { std::filesystem::remove_all(path); }
};

const std::string& WorkPath()
{
    static const WorkFolder folder;
    return folder.path;
}

}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    std::vector<FuzzInput> seeds;
    std::mt19937 rng(79);
    for (size_t size : {16, 200, 1000, 4000}) {
        FuzzInput seed(size);
        for (uint8_t& b : seed)
            b = static_cast<uint8_t>(rng());
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    archive_model::ByteChoices choices(data, size);
    archive_model::Limits limits;
    limits.operations = 300;
    limits.maxFlushChanges = 150;
    archive_model::Counts counts;
    std::string fault;
    {
        archive_model::Sequence sequence(WorkPath() + "/model.cxa", choices, limits);
        fault = sequence.Run(counts);
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "archive model: %s\n", fault.c_str());
        FuzzFailure();
    }
    return 0;
}
