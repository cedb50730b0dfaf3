#include "core/install/desktop_shortcut.h"

#include "platform/folders.h"
#include "platform/shortcut.h"

namespace quenvo::install {

void CreateDesktopShortcut(const std::string& desktopFolder, const std::string& target,
                           const std::string& name, const std::string& arguments,
                           const std::string& workingFolder) {
    if (desktopFolder.empty()) {
        return;
    }
    const std::string linkPath = desktopFolder + platform::pathSeparator() + name + ".lnk";
    platform::saveShortcut(linkPath, target, arguments, workingFolder);
}

} // namespace quenvo::install
