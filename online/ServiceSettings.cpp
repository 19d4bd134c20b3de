/*
 * Keeps one settings object for the whole process behind a mutex; a client that already holds the
 * shared pointer goes on using the object it got.
 */
#include "online/ServiceSettings.h"

#include <mutex>

namespace {

std::mutex g_settingsLock;
std::shared_ptr<const ServiceSettings> g_settings;

}  // namespace

std::shared_ptr<const ServiceSettings> GetServiceSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    if (!g_settings)
        g_settings = std::make_shared<DefaultServiceSettings>();
    return g_settings;
}

void SetServiceSettings(std::shared_ptr<const ServiceSettings> settings)
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_settings = std::move(settings);
}
