#pragma once
// The settings of the online services, read from the settings file: the addresses of the online-lock service
// and of the web service, the web service's key and signing secret and the product name sent with them.
// Values the file does not hold take the program's own (DefaultServiceSettings); none is written back.
#include <memory>

#include "app/settings/SettingsStore.h"
#include "online/ServiceSettings.h"

inline constexpr std::u16string_view kOnlineServicesSection = u"OnlineServices";

std::shared_ptr<DefaultServiceSettings> ReadOnlineServiceSettings(const SettingsStore& store);
