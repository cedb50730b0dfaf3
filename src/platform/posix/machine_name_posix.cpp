/*
 * Gives gethostname's host name, empty on failure; the zero-filled array's last byte always ends
 * the text.
 */
#include "platform/machine_name.h"

#include <array>
#include <unistd.h>

namespace quenvo::platform {

std::string machineName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

} // namespace quenvo::platform
