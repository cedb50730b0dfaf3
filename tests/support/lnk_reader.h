// Reads shortcuts back with `lnkinfo` (liblnk-utils), a parser that is not ours.
#pragma once

#include <optional>
#include <string>

namespace quenvo::test {

struct LinkSettings {
    std::string localPath;
    std::string workingDirectory;
    std::optional<std::string> arguments;
};

// What lnkinfo reads from the link file, or nothing when it cannot parse it.
std::optional<LinkSettings> ReadLinkWithLnkinfo(const std::string& linkPath);

} // namespace quenvo::test
