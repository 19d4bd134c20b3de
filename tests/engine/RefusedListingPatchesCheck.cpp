// A listing patch that reads back wrong is written whole instead, so nothing is lost; but the patch is at fault,
// and a test program in which that happened fails at its end, whichever test did it.
#include <gtest/gtest.h>

#include "engine/fs/ArchiveFileSystem.h"

namespace {

class RefusedListingPatchesCheck : public testing::Environment {
 public:
  void TearDown() override {
    EXPECT_EQ(ArchiveFileSystem::RefusedListingPatches(), 0u) << "listing patches read back wrong";
  }
};

[[maybe_unused]] testing::Environment* const kRefusedListingPatchesCheck =
    testing::AddGlobalTestEnvironment(new RefusedListingPatchesCheck);

}  // namespace
