/*
 * Offers no system root certificates on POSIX: always the empty text.
 */
#include "platform/tls_trust.h"

namespace quenvo::platform {

std::string systemRootCertificatesPem() {
    return {};
}

} // namespace quenvo::platform
