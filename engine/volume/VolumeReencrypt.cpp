#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/VolumeRewrite.h"

// Re-enciphering in place would leave a file readable under neither key if the process died halfway; the
// archive is written anew beside itself instead. Free clusters are not carried over, so no copy of data once
// stored without a key (or under the old key) stays in the file.
bool ArchiveVolume::Reencrypt(const std::string& newKey) {
  errorCode = 0;
  if (!isOpen) {
    dataCipher->key = newKey;
    return true;
  }
  VolumeRewrite plan;
  plan.newDataKey = &newKey;
  return IdentityRewrite(*this, plan) && RewriteVolume(*this, plan);
}
