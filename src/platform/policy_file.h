// Where an administrator's policy for the store is kept on this system.
#pragma once

#include <string>

namespace quenvo::platform {

// The policy file: "/etc/quenvo/policy.json" on POSIX systems; empty on Windows, where the
// policy is a registry key that the registry reader opens.
std::string machinePolicyFile();

} // namespace quenvo::platform
