/*
 * Builds the Spanish refusal line around the problem text and adds the final period.
 */
#include "platform/wine_prefix.h"

namespace quenvo::platform {

std::string winePrefixRefusalLine(const std::string& problem) {
    return "Quenvo no trabaja en esta carpeta de Wine: " + problem + ".";
}

} // namespace quenvo::platform
