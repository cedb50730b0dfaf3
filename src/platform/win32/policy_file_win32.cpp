/*
 * Reports no machine policy file here: the returned name is always empty.
 */
#include "platform/policy_file.h"

namespace quenvo::platform {

std::string machinePolicyFile() {
    return {};
}

} // namespace quenvo::platform
