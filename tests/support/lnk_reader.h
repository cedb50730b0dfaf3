// Reads shortcuts back with `lnkinfo` (liblnk-utils), a parser that is not ours.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenvo::test {

struct LinkSettings {
    std::string localPath;
    std::string workingDirectory;
    std::optional<std::string> arguments;
};

// What lnkinfo reads from the link file, or nothing when it cannot parse it.
std::optional<LinkSettings> ReadLinkWithLnkinfo(const std::string& linkPath);

// Runs a program (found on PATH, no shell) and returns what it wrote to standard output,
// or nothing when it could not run or did not end with code 0.
std::optional<std::string> RunAndCapture(const std::vector<std::string>& argv);

} // namespace quenvo::test
