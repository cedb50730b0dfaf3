/*
 * Picks each setting from the policy first, then falls back to the command line, the environment
 * or the default.
 */
#include "core/policy/policy_choices.h"

#include "core/settings.h"

namespace quenvo {

std::string ChosenCatalogUrl(const Policy& policy) {
    return policy.catalogUrl ? *policy.catalogUrl : settings::catalogUrl();
}

std::string ChosenInstallerSource(const Policy& policy, const std::string& commandLine) {
    if (policy.source) {
        return *policy.source;
    }
    // An empty command-line value counts as not given.
    return commandLine.empty() ? settings::installerSource() : commandLine;
}

std::chrono::seconds ChosenInstallerLimit(const Policy& policy, std::chrono::seconds asked) {
    return policy.installerTimeout ? *policy.installerTimeout : asked;
}

} // namespace quenvo
