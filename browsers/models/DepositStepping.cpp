/*
 * Walks from the row last opened to the nearest row that is not a folder, up or down by the sign
 * of the step.
 */
#include "browsers/models/DepositStepping.h"

namespace {

long Step(long lastOpened, size_t count, const std::function<bool(size_t)>& isFolder, long direction) {
  // An index left over from a longer list, such as 7 with 5 rows, also gives -1.
  if (lastOpened < 0 || count == 0 || size_t(lastOpened) >= count) return -1;
  // With two folders above deposit 2, stepping by -1 tries 1 and 0, then returns 2.
  for (long index = lastOpened + direction; index >= 0 && size_t(index) < count; index += direction)
    if (!isFolder(size_t(index))) return index;
  return lastOpened;
}

}  // namespace

long PreviousDepositIndex(long lastOpened, size_t count, const std::function<bool(size_t)>& isFolder) {
  return Step(lastOpened, count, isFolder, -1);
}

long NextDepositIndex(long lastOpened, size_t count, const std::function<bool(size_t)>& isFolder) {
  return Step(lastOpened, count, isFolder, +1);
}
