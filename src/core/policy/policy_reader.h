// Reading an administrator's policy: from the registry key on Windows, from the policy file
// elsewhere. Each value is checked against its type and range; one that fails is left out
// and named in the policy's problems, and the rest still apply.
#pragma once

#include "core/policy/policy.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quenvo {

namespace platform {
class RegistryReader;
}

// A value as the place that holds it gives it: a text, a whole number, a list of texts, or
// something else (described in Spanish, e.g. "un número (REG_DWORD)").
struct PolicyOtherType {
    std::string description;
};
using PolicyRawValue =
    std::variant<std::string, std::uint64_t, std::vector<std::string>, PolicyOtherType>;
using PolicyRawValues = std::vector<std::pair<std::string, PolicyRawValue>>;

// The policy that `values` (the values present, by name) make. A name the store does not
// know, a value of another type than the table gives, and one out of its range are left out
// and named in `problems`.
Policy PolicyFromValues(const PolicyRawValues& values);

// The policy under HKEY_LOCAL_MACHINE\Software\Policies\Lumbrix\Quenvo (the 64-bit view);
// empty when the key is missing.
Policy ReadRegistryPolicy(platform::RegistryReader& registry);

// The policy in a file: {"format": "quenvo-policy", "version": 1, "<Name>": value, ...}.
// A missing file gives an empty policy; one that cannot be read, is not JSON or is not a
// policy of this version gives an empty policy with a problem that says so.
Policy ReadPolicyFile(const std::string& path);

// This machine's policy: the platform's policy file where it names one, else the registry.
Policy ReadMachinePolicy();

// Writes PolicyLogLines into the current run log.
void LogPolicy(const Policy& policy);

} // namespace quenvo
