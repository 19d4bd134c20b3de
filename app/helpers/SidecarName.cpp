/*
 * Builds the sidecar path from the text alone: `a\b.jpg` gives `a\b.xmp`, while `a.b\c` gives
 * `a.b\c.xmp`.
 */
#include "app/helpers/SidecarName.h"

std::u16string MakeSidecarName(std::u16string_view depositPath) {
  const size_t dot = depositPath.rfind(u'.');
  const size_t slash = depositPath.rfind(u'\\');
  std::u16string out(depositPath);
  if (dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash)) out.resize(dot);
  out += u".xmp";
  return out;
}
