/*
 * Builds a new settings object that starts with the program's own strings and takes the store's
 * text for each entry the file holds.
 */
#include "app/settings/OnlineServiceSettings.h"

#include "engine/base/WideString.h"

std::shared_ptr<DefaultServiceSettings> ReadOnlineServiceSettings(const SettingsStore& store) {
  auto settings = std::make_shared<DefaultServiceSettings>();
  const struct {
    std::u16string_view name;
    std::string DefaultServiceSettings::*member;
  } values[] = {{u"OnlineLockAddress", &DefaultServiceSettings::onlineLockAddress},
                {u"WebServiceAddress", &DefaultServiceSettings::webServiceAddress},
                {u"WebServiceApiKey", &DefaultServiceSettings::webServiceApiKey},
                {u"WebServiceSigningSecret", &DefaultServiceSettings::webServiceSigningSecret},
                {u"ProductName", &DefaultServiceSettings::productName}};
  for (const auto& value : values) {
    // The member's current text is passed as the fallback; an entry that exists but is empty still
    // replaces it.
    std::string& member = (*settings).*value.member;
    member = Utf16ToUtf8(store.GetString(kOnlineServicesSection, value.name, Utf8ToUtf16(member)));
  }
  return settings;
}
