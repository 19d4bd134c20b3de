/*
 * Checks the address before anything else, so a refused one reaches neither the conversion nor
 * wxWidgets.
 */
#include "app/helpers/wx/OpenUrl.h"

#include <wx/utils.h>

#include "app/helpers/BrowserAddress.h"
#include "engine/base/WideString.h"

bool OpenUrlInBrowser(std::u16string_view url) {
  if (!IsBrowsableAddress(url)) return false;
  const std::string utf8 = Utf16ToUtf8(url);
  return wxLaunchDefaultBrowser(wxString::FromUTF8(utf8.data(), utf8.size()));
}
