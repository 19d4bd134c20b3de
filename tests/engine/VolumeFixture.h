#pragma once
// A formatted archive file in a private temporary folder, opened on a volume.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/volume/ArchiveVolume.h"

class VolumeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cofrix-volume-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/test.cxa";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Formats `volume` at `size` with an AES-256-XTS data key, flushed to the file.
  void FormatOpen(ArchiveVolume& volume, uint64_t size = kDefaultArchiveSize, const std::string& key = "k3y") {
    ASSERT_TRUE(volume.OpenFile(path_, true));
    ASSERT_TRUE(volume.Format(size));
    volume.dataCipher->mode = kCipherAes256Xts;
    volume.dataCipher->key = key;
    volume.dataCipher->iv.assign(reinterpret_cast<const char*>(volume.superblock.dataIv.data()), 16);
    ASSERT_TRUE(volume.FlushMetadata());
  }

  std::string dir_;
  std::string path_;
};

// A cluster whose every byte says which cluster it belongs to.
inline std::vector<uint8_t> Pattern(uint32_t n) {
  std::vector<uint8_t> data(kClusterSize);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(n * 31 + i * 7);
  return data;
}

// Bytes no compression or pattern would reproduce, the same for the same seed.
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  std::mt19937 rng(seed);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}
