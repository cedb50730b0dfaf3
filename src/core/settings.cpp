#include "core/settings.h"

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

std::string extraCaBundle() {
    return environment("QUENVO_CA_BUNDLE");
}

} // namespace quenvo::settings
