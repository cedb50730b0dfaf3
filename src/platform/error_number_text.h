// The C library's error numbers (errno) in the interface's language: its own texts
// (strerror) are English wherever no Spanish locale is installed, and always on Windows.
// The numbers are the C standard's, so one table serves both systems. Any thread may call it.
#pragma once

#include <string>

namespace quenvo::platform {

// What `error` (an errno value) means, in Spanish, with its number; no final period.
std::string errorNumberText(int error);

} // namespace quenvo::platform
