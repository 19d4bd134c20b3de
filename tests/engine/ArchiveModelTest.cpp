// Random sequences of changes on an archive and on a model of it, flushed at random points so that one flush
// carries one change or hundreds: after each flush the listings and item details are what the plain rewrite
// writes, the disk holds the model's tree, and (at random flushes and at the end) the archive opens again with
// the same and its checks find nothing. COFRIX_MODEL_SEEDS=N runs N sequences in place of the default budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "VolumeFixture.h"
#include "model/ArchiveModel.h"

namespace {

uint64_t Seeds(uint64_t fallback) {
  const char* env = std::getenv("COFRIX_MODEL_SEEDS");
  return env ? std::strtoull(env, nullptr, 10) : fallback;
}

// Most sequences in small folders; every eighth with a folder of a thousand pictures, every 32nd of five thousand.
archive_model::Limits LimitsOf(uint64_t seed) {
  archive_model::Limits limits;
  limits.operations = 250;
  if (seed % 8 == 0) {
    limits.bigFolderEntries = seed % 32 == 0 ? 5000 : 1000;
    limits.operations = 150;
  }
  return limits;
}

class ArchiveModelTest : public VolumeFixture {};

TEST_F(ArchiveModelTest, RandomFlushesOfManyChangesMatchThePlainRewriteAndReadBack) {
  archive_model::Counts counts;
  const uint64_t seeds = Seeds(40);
  const std::string fault = archive_model::RunSeeds(dir_, 1, seeds, counts, LimitsOf);
  std::printf("archive model: %llu sequences, %llu flushes, %llu operations, %llu reopens\n",
              static_cast<unsigned long long>(counts.sequences), static_cast<unsigned long long>(counts.flushes),
              static_cast<unsigned long long>(counts.operations), static_cast<unsigned long long>(counts.reopens));
  EXPECT_EQ(fault, "");
}

TEST_F(ArchiveModelTest, KillsAndPowerCutsInAFlushOfManyChangesLeaveTheTreeBeforeOrAfter) {
  archive_model::Counts counts;
  const uint64_t seeds = Seeds(40) / 8 + 1;
  for (uint64_t seed = 1; seed <= seeds; ++seed) {
    archive_model::Limits limits;
    limits.operations = 60;
    limits.maxFlushChanges = 120;
    const std::string fault = archive_model::CutLastFlush(dir_ + "/cut.cxa", seed, limits, 6, counts);
    ASSERT_EQ(fault, "") << "seed " << seed;
  }
  std::printf("archive model: %llu flushes killed or cut short in %llu sequences\n",
              static_cast<unsigned long long>(counts.flushes), static_cast<unsigned long long>(counts.sequences));
}

}  // namespace
