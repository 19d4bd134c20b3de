#pragma once
#include <string_view>

// Opens an "https:" page in the user's default browser (wxLaunchDefaultBrowser, no command line). Any other
// address is refused with false; true when the browser was started.
bool OpenUrlInBrowser(std::u16string_view url);
