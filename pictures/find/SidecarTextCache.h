#pragma once
// The toolkit's parse is most of a Find XMP search's time and lets one thread in at a time, so the texts of
// the searched properties that a packet's parse gave are kept, by the packet's bytes, for the searches after
// it (the parse depends on the bytes alone). What is kept is bounded; past the bound it is let go at once.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pictures/find/FindQuery.h"

struct SidecarTexts {
  bool parsed = false;  // false: the packet is not XMP or is refused, and has no texts
  std::array<std::u16string, kFindXmpPropertyCount> texts;  // in the order of kFindXmpProperties
};

class CSidecarTextCache {
 public:
  explicit CSidecarTextCache(size_t maxBytes = size_t(32) << 20) : maxBytes_(maxBytes) {}

  // The one the searches share.
  static CSidecarTextCache& Shared();

  // The texts of the packet: kept from an earlier parse of the same bytes, else parsed now. Any thread.
  std::shared_ptr<const SidecarTexts> TextsOf(std::string_view packet);
  // How many packets were parsed for want of kept texts.
  uint64_t Parses() const;
  // Lets go of everything kept (an archive's sidecars are not kept past its close).
  void Clear();

 private:
  const size_t maxBytes_;
  mutable std::mutex mutex_;
  // Looked up by the bytes as they were read, without a copy.
  struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
  };
  std::unordered_map<std::string, std::shared_ptr<const SidecarTexts>, BytesHash, std::equal_to<>> kept_;
  size_t bytes_ = 0;
  uint64_t parses_ = 0;
};
