// Which proxy the store's transfers go through. The usual variables (https_proxy,
// http_proxy, all_proxy, no_proxy) are libcurl's to read, at every connection and again
// after a redirect; only where none of them names a proxy does the store name one itself:
// the system's static proxy, translated into libcurl's terms.
#pragma once

#include "platform/proxy.h"

#include <curl/curl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenvo::net {

// What the environment says about proxies, read the way libcurl reads it for http and
// https: http_proxy in lower case only (a CGI program's HTTP_PROXY comes from a request
// header), the others in either case, the lower-case one first.
struct ProxyVariables {
    // http_proxy, https_proxy, HTTPS_PROXY, all_proxy or ALL_PROXY is set, even empty:
    // the environment has chosen, a proxy or none.
    bool NameProxy = false;
    // no_proxy, else NO_PROXY.
    std::string NoProxy;
};

// `lookup` returns a variable's value, or nullptr when it is not set (as std::getenv).
ProxyVariables ReadProxyVariables(const std::function<const char*(const char*)>& lookup);

// A proxy that a transfer is given explicitly.
struct CurlProxy {
    // For CURLOPT_PROXY: "http://host:port".
    std::string Proxy;
    // For CURLOPT_NOPROXY: hosts, domains and networks apart by commas, or "*".
    std::string NoProxy;

    bool operator==(const CurlProxy&) const = default;
};

// The proxy of a Windows proxy list for the store's transfers, which are HTTPS but for the
// odd plain download and all share one proxy per handle: the "https=" entry, else one
// without a scheme; "http=", "socks=" and other entries are not used. A missing port is
// WinHTTP's default (80; 443 for a proxy addressed as "https://"). Empty when no entry
// is usable.
std::string CurlProxyFromWindowsList(std::string_view list);

// A Windows bypass list as libcurl's no-proxy list, as far as it maps: names and addresses
// stay; "*.example.com" becomes "example.com" (libcurl then also bypasses example.com
// itself); "10.*" and "192.168.1.*" become networks; "*" alone bypasses everything;
// schemes and ports are dropped. "<local>" (the names without a dot) keeps the one such
// name libcurl can be told, "localhost": other dotless names go through the proxy. As on
// Windows, loopback never goes through it unless "<-loopback>" says so. Other patterns
// with wildcards have no libcurl form and are left out.
std::string CurlNoProxyFromWindowsBypass(std::string_view bypass);

// Nothing when the variables name a proxy (libcurl reads them) or the system has no static
// proxy (then no proxy at all); else the system's proxy, and as hosts without it the
// variables' no_proxy and the system's bypass list together.
std::optional<CurlProxy> ChooseProxy(const ProxyVariables& variables,
                                     const std::optional<platform::StaticProxy>& system);

// ChooseProxy for this process's environment and its system's proxy, read once per
// process, on `handle`.
void ApplyProxy(CURL* handle);

} // namespace quenvo::net
