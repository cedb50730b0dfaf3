// The settings a run uses where a policy, the command line and the environment may each
// give one: the policy wins, then the command line, then the environment, then the default.
#pragma once

#include "core/policy/policy.h"

#include <chrono>
#include <string>

namespace quenvo {

// The catalogue's address: the policy's CatalogUrl, else settings::catalogUrl().
std::string ChosenCatalogUrl(const Policy& policy);

// Where installers are tried first: the policy's Source, else `commandLine` when not empty,
// else QUENVO_SOURCE (settings::installerSource()).
std::string ChosenInstallerSource(const Policy& policy, const std::string& commandLine);

// How long an installer may run: the policy's InstallerTimeout, else `asked` (the command
// line's value, or the environment's for the window).
std::chrono::seconds ChosenInstallerLimit(const Policy& policy, std::chrono::seconds asked);

} // namespace quenvo
