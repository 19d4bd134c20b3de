// A whole archive file: header, superblock and volume information, cluster table, listings and item details,
// opened and walked as a user's open, browse and close would. The archive is unprotected, so every byte the
// fuzzer changes reaches the parsers unenciphered; clusters past the end of the input read as zeros.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "tests/fuzz/FuzzTarget.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A private folder for the archive file, removed at exit.
struct WorkFolder {
    std::string path;

    WorkFolder()
    {
        path = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/cofrix-fuzz-XXXXXX");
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

FuzzInput ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return FuzzInput(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The archive the engine writes, cut to the clusters it uses: the table shrinks to them and the data area
// moves up behind it, so the seed stays small.
FuzzInput Compact(const FuzzInput& file)
{
    ArchiveSuperblock superblock = ArchiveSuperblock::Parse(file.data() + kSecureBlockOffset);
    const uint32_t oldCount = superblock.clusterCount;
    uint32_t count = kFirstCluster + 1;
    for (uint32_t i = kFirstCluster; i < oldCount; ++i)
        if (ReadLe32(file.data() + kFatOffset + 4 * i) != kFatFree)
            count = i + 1;
    superblock.clusterCount = count;
    FuzzInput out(DataAreaOffset(count) + uint64_t{count - kFirstCluster} * kClusterSize, 0);
    std::copy_n(file.begin(), kFatOffset + 4 * count, out.begin());
    superblock.Serialize(out.data() + kSecureBlockOffset);
    ArchiveHeader header = ArchiveHeader::Parse(out.data());
    header.highWaterCluster = std::min(header.highWaterCluster, count - 1);
    header.Serialize(out.data());
    for (uint32_t n = kFirstCluster; n < count; ++n) {
        const uint64_t from = ClusterOffset(oldCount, n);
        if (from >= file.size())
            continue;
        const uint64_t length = std::min<uint64_t>(kClusterSize, file.size() - from);
        std::copy_n(file.begin() + from, length, out.begin() + ClusterOffset(count, n));
    }
    return out;
}

DepositInfo Info(const std::u16string& name, const FuzzInput& data)
{
    DepositInfo info;
    info.name = name;
    info.path = name;
    info.data = data.data();
    info.size = data.size();
    info.typeName = u"Text";
    info.attributes = 0x20;
    info.creation = info.lastWrite = info.lastAccess = 1700000000;
    return info;
}

}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    const std::string path = WorkPath() + "/seed.cxa";
    {
        ArchiveFileSystem fs;
        if (!fs.Create(Utf8ToUtf16(path), kDefaultArchiveSize) || !fs.CreateFolder(u"\\Photos\\2024\\"))
            std::abort();
        const FuzzInput small = Utf8Bytes("small file");
        FuzzInput large(3 * kClusterSize / 2);
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<uint8_t>(i * 7);
        if (!fs.AddFile(Info(u"a.txt", small), std::u16string_view(u"\\")) ||
            !fs.AddFile(Info(u"large.bin", large), std::u16string_view(u"\\Photos\\2024\\")) || !fs.Close())
            std::abort();
    }
    FuzzInput seed = Compact(ReadFile(path));
    std::filesystem::remove(path);
    return {seed};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = WorkPath() + "/fuzz.cxa";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
            std::abort();
        ::close(fd);
    }
    // One object for every input, as the program keeps one; building its ciphers costs more than a run.
    static ArchiveFileSystem fs;
    if (!fs.Open(Utf8ToUtf16(path), std::string()))
        return 0;
    LoadTagDeposit(fs);
    LoadCategoryDeposit(fs);
    PathEntryMap all;
    fs.CollectAllEntries(all);
    std::vector<uint8_t> bytes;
    for (const auto& [entryPath, entry] : all) {
        if (!entry.IsFolder())
            fs.ReadDeposit(entryPath, bytes);
        fs.GetItemDetail(entryPath);
    }
    fs.Close();
    g_tagStore.Clear();
    ClearCategories();
    return 0;
}
