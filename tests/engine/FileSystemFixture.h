#pragma once
// A file system over a freshly formatted, encrypted archive: root directory at cluster 2, nothing else.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include "VolumeFixture.h"

class FileSystemFixture : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    FormatOpen(*fs.volume);
    fs.allocator->Rebuild();
    ClusterRuns rootRuns;
    ASSERT_EQ(fs.allocator->Allocate(kClusterSize, rootRuns), kClusterSize);
    ASSERT_EQ(rootRuns, (ClusterRuns{{kRootCluster, kRootCluster}}));
    const std::vector<uint8_t> empty(kClusterSize, 0);
    ASSERT_TRUE(fs.volume->WriteRuns(empty.data(), empty.size(), rootRuns));
  }
  void TearDown() override {
    fs.volume->CloseFile();
    VolumeFixture::TearDown();
  }

  // A child entry of the given name; folders get a chain of their own.
  DirectoryEntrySet NewEntry(std::u16string_view name, bool folder) {
    DirectoryEntrySet set;
    set.SetName(name);
    set.main.SetAttributes(folder ? kFolderAttribute : 0x20);
    if (folder) {
      ClusterRuns runs;
      EXPECT_EQ(fs.allocator->Allocate(kClusterSize, runs), kClusterSize);
      set.main.SetFirstCluster(runs.front().first);
    }
    return set;
  }

  std::vector<uint8_t> ChainBytes(uint32_t cluster) {
    ClusterRuns runs;
    const uint64_t capacity = fs.volume->ChainToRuns(cluster, runs);
    std::vector<uint8_t> bytes(capacity);
    fs.volume->ReadRuns(runs, bytes.data(), 0, 0);
    return bytes;
  }

  ArchiveFileSystem fs;
};
