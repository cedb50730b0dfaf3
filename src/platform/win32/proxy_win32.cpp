#include "platform/proxy.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <winhttp.h>

namespace quenvo::platform {

namespace {

// WinHTTP hands out its texts with GlobalAlloc; each one is taken and freed here.
std::string takeText(LPWSTR text) {
    if (text == nullptr) {
        return {};
    }
    std::string value = win32::narrow(text);
    GlobalFree(text);
    return value;
}

std::optional<StaticProxy> userStaticProxy() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        return std::nullopt;
    }
    // The automatic configuration's address is freed unread: scripts are not run.
    takeText(config.lpszAutoConfigUrl);
    StaticProxy found{takeText(config.lpszProxy), takeText(config.lpszProxyBypass)};
    if (found.proxy.empty()) {
        return std::nullopt;
    }
    return found;
}

std::optional<StaticProxy> machineStaticProxy() {
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetDefaultProxyConfiguration(&info)) {
        return std::nullopt;
    }
    StaticProxy found{takeText(info.lpszProxy), takeText(info.lpszProxyBypass)};
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || found.proxy.empty()) {
        return std::nullopt;
    }
    return found;
}

} // namespace

// The user's setting first: it is the one a person sets in Windows' settings and that the
// browsers follow. Services and scheduled tasks, with no such setting, get the machine's.
std::optional<StaticProxy> systemStaticProxy() {
    if (auto user = userStaticProxy()) {
        return user;
    }
    return machineStaticProxy();
}

} // namespace quenvo::platform
