/*
 * Gives a fixed path under /etc as the machine's policy file.
 */
#include "platform/policy_file.h"

namespace quenvo::platform {

std::string machinePolicyFile() {
    return "/etc/quenvo/policy.json";
}

} // namespace quenvo::platform
