#pragma once

#include "online/ServiceSettings.h"

#include <memory>
#include <string>

// Settings for clients of a fake service. The time-outs leave room for a loaded machine and a sanitizer build;
// tests of a silent service shorten them with Impatient().
inline std::shared_ptr<DefaultServiceSettings> MakeTestSettings(const std::string& onlineLock = "",
                                                                const std::string& webService = "")
{
    auto settings = std::make_shared<DefaultServiceSettings>();
    settings->onlineLockAddress = onlineLock;
    settings->webServiceAddress = webService;
    settings->webServiceApiKey = std::string(64, 'K');
    settings->webServiceSigningSecret = "s3cret-" + std::string(57, 'x');
    settings->productName = "cofrix";
    settings->connectTimeout = std::chrono::seconds(10);
    settings->requestTimeout = std::chrono::seconds(20);
    return settings;
}

// The same settings with time-outs short enough that a silent service costs about a second.
inline std::shared_ptr<DefaultServiceSettings> Impatient(std::shared_ptr<DefaultServiceSettings> settings)
{
    settings->connectTimeout = std::chrono::milliseconds(1000);
    settings->requestTimeout = std::chrono::milliseconds(1200);
    return settings;
}
