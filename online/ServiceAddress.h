#pragma once

#include <cstdint>
#include <string>

// A service address split into the parts the clients use.
struct ServiceAddress {
    std::string scheme;  // lower case
    std::string host;    // as written in a URL (an IPv6 address keeps its brackets)
    uint16_t port = 0;   // the address's port, else the scheme's default (0 for an unknown scheme)
    std::string path;    // "/" when the address has none
};

// False when the text is not an absolute URL with a host, or when it carries user information, a query
// or a fragment, none of which a service address may have.
bool ParseServiceAddress(const std::string& url, ServiceAddress& address);

// Whether the scheme may be used for this address: https always, plain http only on the loopback interface
// (127.0.0.0/8, [::1], localhost), where nobody between could read what goes over it.
bool IsSecureEnough(const ServiceAddress& address);

// The request path below a base path: the base path without its trailing "/", then the path.
std::string JoinServicePath(const std::string& basePath, const std::string& path);
