// The proxy that the system itself names for web requests, where it keeps one: Windows'
// static settings, as WinHTTP reads them. Automatic configuration (a script's address or
// discovery on the network) is not read.
#pragma once

#include <optional>
#include <string>

namespace quenvo::platform {

// A static proxy in the system's own notation.
struct StaticProxy {
    // Proxies apart by ';' or blanks, each "[scheme=][scheme://]host[:port]", the scheme
    // before '=' naming the requests that use it ("https=proxy:3128").
    std::string proxy;
    // Hosts that go without the proxy, apart by ';' or blanks, with '*' wildcards and the
    // macros "<local>" and "<-loopback>"; may be empty.
    std::string bypass;
};

// The current user's static proxy, else the machine's (the one WinHTTP services use);
// nothing when neither names a proxy, and on systems that keep no such setting.
std::optional<StaticProxy> systemStaticProxy();

} // namespace quenvo::platform
