/*
 * Decides by its text alone whether an address may go to the web browser.
 */
#include "app/helpers/BrowserAddress.h"

#include "engine/base/WideString.h"

bool IsBrowsableAddress(std::u16string_view url) {
  constexpr std::u16string_view kScheme = u"https://";
  // Refusing the bare scheme also guarantees that the host's first character exists below.
  if (url.size() <= kScheme.size() || ToLower(url.substr(0, kScheme.size())) != kScheme) return false;
  for (char16_t c : url)
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
  const char16_t first = url[kScheme.size()];
  return first != u'/' && first != u'\\' && first != u'@' && first != u':';
}
