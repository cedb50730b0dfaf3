/*
 * Runs lnkinfo on a link file and picks the local path, working directory and arguments out of its
 * "key: value" lines.
 */
#include "support/lnk_reader.h"

#include "support/run_capture.h"

#include <sstream>

namespace quenvo::test {

std::optional<LinkSettings> ReadLinkWithLnkinfo(const std::string& linkPath) {
    const auto output = RunAndCapture({"lnkinfo", linkPath});
    // A failed start or a nonzero exit of lnkinfo gives nothing.
    if (!output) {
        return std::nullopt;
    }
    LinkSettings settings;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t") + 1);
        // Keys are trimmed of spaces and tabs on both sides; the value loses only one leading
        // space, so any further spaces stay part of it.
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        // A field whose line never appears stays empty; `arguments` stays unset, which tells an
        // absent line from an empty one.
        if (key == "Local path") {
            settings.localPath = value;
        } else if (key == "Working directory") {
            settings.workingDirectory = value;
        } else if (key == "Command line arguments") {
            settings.arguments = value;
        }
    }
    return settings;
}

} // namespace quenvo::test
