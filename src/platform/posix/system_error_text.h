// The system's error numbers in the interface's language: the C library's own texts are in
// English wherever no Spanish locale is installed.
#pragma once

#include <string>

namespace quenvo::platform::posix {

// What `error` (an errno value) means, in Spanish, with its number; no final period.
std::string systemErrorText(int error);

} // namespace quenvo::platform::posix
