/*
 * Turns a packet's bytes into the texts of the searched properties, parsing with Exempi on a miss
 * and answering from a map keyed by the bytes on a hit. The mutex covers the map and its counters
 * but not the parse, so lookups go on while a packet is being parsed.
 */
#include "pictures/find/SidecarTextCache.h"

#include <exempi/xmp.h>

#include "app/sidecar/XmpSidecar.h"
#include "pictures/find/XmpProperties.h"
#include "pictures/properties/XmpProperties.h"

namespace {
// A packet larger than this is parsed at every search rather than push out the others.
constexpr size_t kLargestKept = size_t(1) << 20;

std::shared_ptr<const SidecarTexts> Parse(std::string_view packet) {
  auto out = std::make_shared<SidecarTexts>();
  XmpPtr xmp = xmp_new_empty();
  out->parsed = xmp && ParseXmpPacket(xmp, packet);
  if (out->parsed)
    for (size_t i = 0; i < kFindXmpProperties.size(); ++i) out->texts[i] = GetXmpRowText(xmp, kFindXmpProperties[i].row);
  if (xmp) xmp_free(xmp);
  return out;
}

size_t Cost(std::string_view packet, const SidecarTexts& texts) {
  size_t bytes = packet.size() + sizeof(SidecarTexts) + 64;
  for (const std::u16string& text : texts.texts) bytes += text.size() * sizeof(char16_t);
  return bytes;
}
}  // namespace

CSidecarTextCache& CSidecarTextCache::Shared() {
  static CSidecarTextCache cache;
  return cache;
}

std::shared_ptr<const SidecarTexts> CSidecarTextCache::TextsOf(std::string_view packet) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = kept_.find(packet); it != kept_.end()) return it->second;
    ++parses_;
  }
  std::shared_ptr<const SidecarTexts> texts = Parse(packet);
  if (packet.size() > kLargestKept) return texts;
  const size_t cost = Cost(packet, *texts);
  std::lock_guard<std::mutex> lock(mutex_);
  // Room is made by emptying the whole map: with 32 MiB as the bound, 31.9 MiB kept and a cost of
  // 0.2 MiB, only this packet remains. Texts already handed out live on through their shared_ptr.
  if (bytes_ + cost > maxBytes_) {
    kept_.clear();
    bytes_ = 0;
  }
  // Two threads can miss on the same bytes and both parse; emplace keeps the first result, and the
  // cost is added only for an insertion, so bytes_ stays the sum over the map.
  if (kept_.emplace(std::string(packet), texts).second) bytes_ += cost;
  return texts;
}

void CSidecarTextCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.clear();
  bytes_ = 0;
}

uint64_t CSidecarTextCache::Parses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parses_;
}
