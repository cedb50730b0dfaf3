// The certificate authorities that the system itself trusts, for TLS back ends that drop
// them once a CA file of the program's is given.
#pragma once

#include <string>

namespace quenvo::platform {

// The system's trusted root certificates as PEM text, where the TLS back end replaces
// them with a given CA file (Windows' Schannel); empty where the back end keeps reading
// them beside such a file (OpenSSL on POSIX systems), and when there are none.
std::string systemRootCertificatesPem();

} // namespace quenvo::platform
