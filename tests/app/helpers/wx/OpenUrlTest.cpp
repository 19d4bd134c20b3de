#include "app/helpers/wx/OpenUrl.h"

#include <gtest/gtest.h>

// Only refusals are tried: an accepted address would start a browser.
TEST(OpenUrlTest, RefusesEveryAddressButHttps) {
  for (const char16_t* url : {u"http://example.org/", u"file:///etc/passwd", u"javascript:alert(1)", u"",
                              u"https://", u"https:///etc", u"ftp://example.org"})
    EXPECT_FALSE(OpenUrlInBrowser(url));
}
