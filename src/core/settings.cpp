/*
 * Resolves the store's settings from compile-time values and environment variables. An unset
 * variable and an empty one read the same, as the empty text.
 */
#include "core/settings.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace quenvo::settings {

namespace {
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}
} // namespace

std::string homeHost() {
    std::string_view url = kHomeUrl;
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    while (!url.empty() && url.back() == '/') {
        url.remove_suffix(1);
    }
    return std::string(url);
}

std::string catalogUrl() {
    std::string url = environment("QUENVO_CATALOG_URL");
    return url.empty() ? std::string(QUENVO_SETTING_CATALOG_URL) : url;
}

std::string installerSource() {
    return environment("QUENVO_SOURCE");
}

InstallerLimitSetting installerLimit(std::chrono::seconds fallback) {
    const std::string text = environment("QUENVO_INSTALLER_TIMEOUT");
    if (text.empty()) {
        return {fallback, {}};
    }
    std::int64_t seconds = 0;
    // The parse must use up the whole text. "12s" stops before the end, from_chars refuses "+5",
    // and "-5" is negative; each falls back with the problem told. "0" passes.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Up to about 31 years: beyond, a limit is as good as none and its arithmetic overflows.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || seconds < 0 ||
        seconds > 999999999) {
        return {fallback, "QUENVO_INSTALLER_TIMEOUT no es un número entero de segundos (\"" + text +
                              "\"): se usa el límite de " + std::to_string(fallback.count()) +
                              " s"};
    }
    return {std::chrono::seconds(seconds), {}};
}

std::string extraCaBundle() {
    return environment("QUENVO_CA_BUNDLE");
}

} // namespace quenvo::settings
