/*
 * Keeps the failure id and system error per thread; success resets neither, so read them only
 * after a failure.
 */
#include "engine/base/LastError.h"

#include <cerrno>

namespace {
thread_local uint32_t t_lastErrorId = 0;
thread_local int t_lastSystemError = 0;
}

void SetLastErrorId(uint32_t id) {
  t_lastErrorId = id;
  t_lastSystemError = 0;
}

void SetLastSystemError(int error) { t_lastSystemError = error; }

int GetLastSystemError() { return t_lastSystemError; }

bool FailWithSystemError(int error) {
  if (error == ENOSPC || error == EDQUOT) {
    SetLastErrorId(kIdsDiskFull);
  } else if (error == EROFS) {
    SetLastErrorId(kIdsArchiveReadOnly);
  } else {
    // The id goes first, because setting it clears the system error.
    SetLastErrorId(kIdsWriteFailed);
    SetLastSystemError(error != 0 ? error : EIO);
  }
  return false;
}

uint32_t GetLastErrorId() { return t_lastErrorId; }
