#include "app/sidecar/XmpNamespaceStandIns.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>

#include <exempi/xmp.h>

#include "app/sidecar/XmpPacketBounds.h"

namespace {
constexpr std::string_view kStandInBase = "urn:x-stand-in-namespace:";

struct ToolkitStringDeleter {
  void operator()(XmpStringPtr s) const { xmp_string_free(s); }
};
using ToolkitString = std::unique_ptr<std::remove_pointer_t<XmpStringPtr>, ToolkitStringDeleter>;

std::string StandIn(size_t number) { return std::string(kStandInBase) + std::to_string(number) + "/"; }

// Registered once, each under a prefix of its own, so that no parse ever searches for one.
void RegisterStandIns() {
  static std::once_flag once;
  std::call_once(once, [] {
    ToolkitString registered(xmp_string_new());
    for (size_t i = 0; i < XmpStandInCount(); ++i)
      xmp_register_namespace(StandIn(i).c_str(), ("ns" + std::to_string(i + 1)).c_str(), registered.get());
  });
}

// A value with references is not compared with the toolkit's namespaces: what it means is left to the parser.
bool KnownToToolkit(std::string_view value) {
  if (value.find('&') != std::string_view::npos || value.substr(0, kStandInBase.size()) == kStandInBase) return false;
  ToolkitString prefix(xmp_string_new());
  return prefix && xmp_namespace_prefix(std::string(value).c_str(), prefix.get());
}
}  // namespace

size_t XmpStandInCount() { return XmpPacketBounds().maxNamespaces; }

bool ReplaceUnknownNamespaces(std::string_view packet, const std::vector<std::string_view>& declared,
                              std::string& replaced, XmpStandIns& standIns) {
  RegisterStandIns();
  standIns.clear();
  replaced.clear();
  replaced.reserve(packet.size());
  size_t copied = 0;
  for (const std::string_view value : declared) {
    // An empty value undeclares; nothing is registered for it.
    if (value.empty() || KnownToToolkit(value)) continue;
    auto it = std::find(standIns.begin(), standIns.end(), value);
    if (it == standIns.end()) {
      if (standIns.size() >= XmpStandInCount()) return false;
      it = standIns.insert(standIns.end(), std::string(value));
    }
    // The offset comes from the pointers, so each value must be a view into `packet`, and the
    // values must come in ascending order for the copied ranges to be right.
    const size_t at = size_t(value.data() - packet.data());
    replaced.append(packet.substr(copied, at - copied));
    replaced += StandIn(size_t(it - standIns.begin()));
    copied = at + value.size();
  }
  replaced.append(packet.substr(copied));
  return true;
}

bool RestoreUnknownNamespaces(std::string_view serialised, const XmpStandIns& standIns, std::string& restored) {
  restored.clear();
  restored.reserve(serialised.size());
  size_t copied = 0;
  // The serialiser writes each declaration as xmlns:prefix="value".
  for (size_t at = serialised.find("xmlns:"); at != std::string_view::npos; at = serialised.find("xmlns:", at + 1)) {
    const size_t open = serialised.find("=\"", at);
    if (open == std::string_view::npos) break;
    const std::string_view prefix = serialised.substr(at + 6, open - at - 6);
    if (prefix.find_first_of(" \t\r\n<>\"'&") != std::string_view::npos) continue;
    const size_t from = open + 2;
    if (serialised.substr(from, kStandInBase.size()) != kStandInBase) continue;
    const size_t close = serialised.find('"', from);
    if (close == std::string_view::npos) return false;
    size_t number = 0;
    const char* digits = serialised.data() + from + kStandInBase.size();
    // For a value ending in 12/ this reads 12 and stops at the slash; the next test demands that
    // nothing but the slash is left.
    const auto [end, error] = std::from_chars(digits, serialised.data() + close, number);
    if (error != std::errc() || number >= standIns.size() || std::string_view(end, serialised.data() + close) != "/")
      return false;
    restored.append(serialised.substr(copied, from - copied));
    // A value read between single quotes may hold double ones.
    for (const char c : standIns[number]) {
      if (c == '"') restored += "&quot;";
      else restored += c;
    }
    // Copying resumes at the closing quote, which belongs to the unchanged text.
    copied = close;
  }
  restored.append(serialised.substr(copied));
  return true;
}
