#pragma once

#include <chrono>
#include <memory>
#include <string>

// What the online clients read of the program's settings. The shell implements this over its own
// settings store and installs it with SetServiceSettings; until then DefaultServiceSettings applies.
class ServiceSettings {
public:
    virtual ~ServiceSettings() = default;

    // Online-lock service: an http or https URL; only its host and port are used. Empty: service off.
    virtual std::string OnlineLockAddress() const = 0;
    // Web service base address (https URL, may carry a path). Empty: service off.
    virtual std::string WebServiceAddress() const = 0;
    virtual std::string WebServiceApiKey() const = 0;
    // Key of the request signature. Empty: nothing can be signed, so no request is sent.
    virtual std::string WebServiceSigningSecret() const = 0;
    // The product-name setting, sent with the version check; empty when absent.
    virtual std::string ProductName() const = 0;
    // PEM file of certificate authorities trusted besides the system's; empty: the system's only.
    virtual std::string TrustedCaFile() const = 0;
    virtual std::chrono::milliseconds ConnectTimeout() const = 0;
    // Bound on one whole request, reply included.
    virtual std::chrono::milliseconds RequestTimeout() const = 0;
};

// The program's own values of the settings, used where the settings file names none.
inline constexpr char kDefaultOnlineLockAddress[] = "https://online.talwick.com";
inline constexpr char kDefaultWebServiceAddress[] = "https://www.talwick.com";
// The key and secret every copy of the program signs its web-service requests with: they tell the service
// which program asks, they protect nothing, so they may be shipped.
inline constexpr char kDefaultWebServiceApiKey[] = "cfxd-7Hq2LwT9pXv4Rk8NbZ3mYc6Fs1Ga5Ue0Ji2Ko7Pl4Qr9Ws3Ex8Dt6Vy1Bn5";
inline constexpr char kDefaultWebServiceSigningSecret[] =
    "cfxs-Qm4Tz8Wc2Ne6Ry0Ub3Ik7Oa1Ls5Dp9Fg2Hj6Kx4Vb8Nm0Qw3Er7Ty1Ui5Op";
inline constexpr char kDefaultProductName[] = "cofrix";

// Plain values with the program's defaults; every member may be changed before a client is built.
class DefaultServiceSettings : public ServiceSettings {
public:
    std::string onlineLockAddress = kDefaultOnlineLockAddress;
    std::string webServiceAddress = kDefaultWebServiceAddress;
    std::string webServiceApiKey = kDefaultWebServiceApiKey;
    std::string webServiceSigningSecret = kDefaultWebServiceSigningSecret;
    std::string productName = kDefaultProductName;
    std::string trustedCaFile;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(20)};

    std::string OnlineLockAddress() const override { return onlineLockAddress; }
    std::string WebServiceAddress() const override { return webServiceAddress; }
    std::string WebServiceApiKey() const override { return webServiceApiKey; }
    std::string WebServiceSigningSecret() const override { return webServiceSigningSecret; }
    std::string ProductName() const override { return productName; }
    std::string TrustedCaFile() const override { return trustedCaFile; }
    std::chrono::milliseconds ConnectTimeout() const override { return connectTimeout; }
    std::chrono::milliseconds RequestTimeout() const override { return requestTimeout; }
};

// The settings that default-constructed clients read. Never null.
std::shared_ptr<const ServiceSettings> GetServiceSettings();
// Installs the shell's settings; null restores the defaults.
void SetServiceSettings(std::shared_ptr<const ServiceSettings> settings);
