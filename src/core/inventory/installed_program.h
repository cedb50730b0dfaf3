// One row of the inventory of installed programs.
#pragma once

#include <string>

namespace quenvo {

struct TInstalledProgram {
    std::string Name;        // "Name": the display name, never empty
    std::string Publisher;   // "Publisher"
    std::string Version;     // "Version"
    std::string InstallDate; // "InstallDate": day/month/year
    std::string Path;        // "Path": the install folder
};

} // namespace quenvo
