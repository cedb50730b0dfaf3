#include "platform/proxy.h"

namespace quenvo::platform {

// POSIX systems keep no proxy setting of their own: the environment's variables are the
// convention, and libcurl reads those itself.
std::optional<StaticProxy> systemStaticProxy() {
    return std::nullopt;
}

} // namespace quenvo::platform
