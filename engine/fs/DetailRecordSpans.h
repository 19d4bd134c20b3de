#pragma once
// The records of a folder's item-detail deposit written back slot by slot: neighbouring slots go out in one
// write, so a flush of many changed records costs a few writes, not one a record.
#include <cstdint>
#include <vector>

#include "engine/details/ItemDetails.h"
#include "engine/volume/ArchiveVolume.h"

class CDetailRecordSpans {
 public:
  CDetailRecordSpans(ArchiveVolume& volume, const ClusterRuns& runs) : m_volume(volume), m_runs(runs) {}

  // The deposit's header with `count` records.
  bool WriteHeader(FolderDetailHeader header, uint32_t count) {
    header.SetCount(count);
    return m_volume.WriteRunsAt(m_runs, 0, header.bytes.data(), kFolderDetailHeaderSize, false, true);
  }
  // The record image of `slot`; slots come in rising order.
  bool Add(uint32_t slot, const std::array<uint8_t, kItemDetailRecordSize>& image) {
    if (!m_span.empty() && m_slot + m_span.size() / kItemDetailRecordSize != slot && !Flush()) return false;
    if (m_span.empty()) m_slot = slot;
    m_span.insert(m_span.end(), image.begin(), image.end());
    return true;
  }
  bool Flush() {
    const uint64_t at = kFolderDetailHeaderSize + m_slot * kItemDetailRecordSize;
    const bool ok = m_span.empty() || m_volume.WriteRunsAt(m_runs, at, m_span.data(), m_span.size(), false, true);
    m_span.clear();
    return ok;
  }

 private:
  ArchiveVolume& m_volume;
  const ClusterRuns& m_runs;
  std::vector<uint8_t> m_span;
  uint64_t m_slot = 0;
};
