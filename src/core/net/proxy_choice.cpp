#include "core/net/proxy_choice.h"

#include "platform/formats/ascii_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quenvo::net {

namespace {

// Loopback addresses go direct on Windows unless the bypass list says "<-loopback>": a
// proxy elsewhere cannot reach this machine's own services.
constexpr const char* kLoopback[] = {"localhost", "127.0.0.0/8", "::1"};

bool IsSeparator(char c) {
    return c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The entries of a Windows list: apart by ';' or blanks (and commas, which some people
// write and which libcurl would take for its own separator).
std::vector<std::string_view> Entries(std::string_view list) {
    std::vector<std::string_view> entries;
    std::size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && IsSeparator(list[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < list.size() && !IsSeparator(list[at])) {
            ++at;
        }
        if (at > start) {
            entries.push_back(list.substr(start, at - start));
        }
    }
    return entries;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPort(std::string_view text) {
    if (!AllDigits(text) || text.size() > 5) {
        return false;
    }
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
}

// "scheme://rest" without its scheme, which goes to `scheme` (empty when there is none).
std::string_view WithoutScheme(std::string_view entry, std::string* scheme) {
    const std::size_t mark = entry.find("://");
    if (mark == std::string_view::npos) {
        scheme->clear();
        return entry;
    }
    *scheme = LowerAscii(entry.substr(0, mark));
    return entry.substr(mark + 3);
}

// "host[:port]" or "[v6]:port" split; false when the text is neither.
bool SplitHostPort(std::string_view text, std::string_view* host, std::string_view* port) {
    *port = {};
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        *host = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty()) {
            return true;
        }
        if (!rest.starts_with(':')) {
            return false;
        }
        *port = rest.substr(1);
        return true;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        *host = text;
        return true;
    }
    if (text.find(':', colon + 1) != std::string_view::npos) {
        // A bare IPv6 address: it can carry no port.
        *host = text;
        return true;
    }
    *host = text.substr(0, colon);
    *port = text.substr(colon + 1);
    return true;
}

// One proxy entry's server part as libcurl's proxy address; empty when it names none that
// WinHTTP would use (a SOCKS server, a broken port).
std::string ProxyAddress(std::string_view server) {
    std::string protocol;
    server = WithoutScheme(server, &protocol);
    if (protocol.empty()) {
        protocol = "http";
    }
    if (protocol != "http" && protocol != "https") {
        return {};
    }
    while (server.ends_with('/')) {
        server.remove_suffix(1);
    }
    std::string_view host;
    std::string_view port;
    if (!SplitHostPort(server, &host, &port) || host.empty() || host == "[]" ||
        host.find('@') != std::string_view::npos) {
        return {};
    }
    std::string portText(port);
    if (portText.empty()) {
        portText = protocol == "https" ? "443" : "80";
    } else if (!IsPort(portText)) {
        return {};
    }
    return protocol + "://" + std::string(host) + ":" + portText;
}

// "10.*", "192.168.*.*", "192.168.1.*" as a network in CIDR notation; empty for any other
// text.
std::string WildcardNetwork(std::string_view pattern) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot = pattern.find('.');; dot = pattern.find('.', start)) {
        parts.push_back(pattern.substr(start, dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts.size() > 4) {
        return {};
    }
    std::size_t fixed = 0;
    while (fixed < parts.size() && AllDigits(parts[fixed]) && parts[fixed].size() <= 3 &&
           std::stoi(std::string(parts[fixed])) <= 255) {
        ++fixed;
    }
    if (fixed == 0 || fixed == parts.size() ||
        !std::all_of(parts.begin() + static_cast<std::ptrdiff_t>(fixed), parts.end(),
                     [](std::string_view part) { return part == "*"; })) {
        return {};
    }
    std::string network;
    for (std::size_t octet = 0; octet < 4; ++octet) {
        network += octet < fixed ? std::to_string(std::stoi(std::string(parts[octet]))) : "0";
        network += octet < 3 ? "." : "";
    }
    return network + "/" + std::to_string(8 * fixed);
}

// One bypass entry (not a macro) in libcurl's terms; empty when it has none.
std::string BypassHost(std::string_view entry) {
    std::string scheme;
    entry = WithoutScheme(entry, &scheme);
    std::string_view host;
    std::string_view port;
    if (!SplitHostPort(entry, &host, &port)) {
        return {};
    }
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    }
    std::string name = LowerAscii(host);
    if (name.empty() || name.find_first_of("<>") != std::string::npos) {
        return {};
    }
    if (name == "*" || name.find('*') == std::string::npos) {
        return name;
    }
    if (name.starts_with("*.") && name.find('*', 1) == std::string::npos && name.size() > 2) {
        return name.substr(2);
    }
    return WildcardNetwork(name);
}

void AddOnce(std::vector<std::string>& list, std::string entry) {
    if (!entry.empty() && std::find(list.begin(), list.end(), entry) == list.end()) {
        list.push_back(std::move(entry));
    }
}

std::string Joined(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& entry : list) {
        text += text.empty() ? "" : ",";
        text += entry;
    }
    return text;
}

} // namespace

ProxyVariables ReadProxyVariables(const std::function<const char*(const char*)>& lookup) {
    ProxyVariables variables;
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        variables.NameProxy = variables.NameProxy || lookup(name) != nullptr;
    }
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = lookup(name)) {
            variables.NoProxy = value;
            break;
        }
    }
    return variables;
}

std::string CurlProxyFromWindowsList(std::string_view list) {
    std::string secure;
    std::string generic;
    for (std::string_view entry : Entries(list)) {
        std::string requests;
        if (const std::size_t equals = entry.find('='); equals != std::string_view::npos) {
            requests = LowerAscii(entry.substr(0, equals));
            entry.remove_prefix(equals + 1);
        }
        std::string address = ProxyAddress(entry);
        if (address.empty()) {
            continue;
        }
        if (requests == "https" && secure.empty()) {
            secure = std::move(address);
        } else if (requests.empty() && generic.empty()) {
            generic = std::move(address);
        }
    }
    return secure.empty() ? generic : secure;
}

std::string CurlNoProxyFromWindowsBypass(std::string_view bypass) {
    std::vector<std::string> hosts;
    bool loopback = true;
    for (const std::string_view entry : Entries(bypass)) {
        if (formats::equalsIgnoringAsciiCase(entry, "<local>")) {
            AddOnce(hosts, "localhost");
        } else if (formats::equalsIgnoringAsciiCase(entry, "<-loopback>")) {
            loopback = false;
        } else if (std::string host = BypassHost(entry); host == "*") {
            return host;
        } else {
            AddOnce(hosts, std::move(host));
        }
    }
    if (loopback) {
        std::vector<std::string> withLoopback(std::begin(kLoopback), std::end(kLoopback));
        for (auto& host : hosts) {
            AddOnce(withLoopback, std::move(host));
        }
        hosts = std::move(withLoopback);
    }
    return Joined(hosts);
}

std::optional<CurlProxy> ChooseProxy(const ProxyVariables& variables,
                                     const std::optional<platform::StaticProxy>& system) {
    if (variables.NameProxy || !system) {
        return std::nullopt;
    }
    std::string proxy = CurlProxyFromWindowsList(system->proxy);
    if (proxy.empty()) {
        return std::nullopt;
    }
    // Given CURLOPT_NOPROXY, libcurl no longer reads no_proxy: the two lists go together.
    // A "*" bypasses everything only as the whole list.
    const std::string bypass = CurlNoProxyFromWindowsBypass(system->bypass);
    std::vector<std::string> hosts;
    for (const auto list : {std::string_view(variables.NoProxy), std::string_view(bypass)}) {
        for (const std::string_view host : Entries(list)) {
            if (host == "*") {
                return CurlProxy{std::move(proxy), "*"};
            }
            AddOnce(hosts, std::string(host));
        }
    }
    return CurlProxy{std::move(proxy), Joined(hosts)};
}

void ApplyProxy(CURL* handle) {
    // Read once: WinHTTP's query reads the registry, and every transfer (two for each
    // download) would repeat it. A changed setting applies from the next start.
    static const std::optional<platform::StaticProxy> system = platform::systemStaticProxy();
    const auto chosen = ChooseProxy(ReadProxyVariables(std::getenv), system);
    if (!chosen) {
        return;
    }
    curl_easy_setopt(handle, CURLOPT_PROXY, chosen->Proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, chosen->NoProxy.c_str());
}

} // namespace quenvo::net
