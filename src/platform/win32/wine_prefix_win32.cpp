#include "platform/wine_prefix.h"

// On Windows the managed machine is the machine itself: there is no prefix, and Windows
// paths are the host's paths.
namespace quenvo::platform {

std::string winePrefix() {
    return {};
}

std::string winePrefixProblem() {
    return {};
}

std::string hostPathForWindowsPath(const std::string& windowsPath) {
    return windowsPath;
}

std::string windowsPathForHostPath(const std::string& hostPath) {
    return hostPath;
}

} // namespace quenvo::platform
