// The name this machine goes by on the network, as administrators name it in their tools.
#pragma once

#include <string>

namespace quenvo::platform {

// The host name in UTF-8; empty when the system does not tell it.
std::string machineName();

} // namespace quenvo::platform
