/*
 * Builds the desktop link's path from the folder, the platform separator and the name plus ".lnk",
 * and hands the saving to the platform shortcut call.
 */
#include "core/install/desktop_shortcut.h"

#include "platform/folders.h"
#include "platform/shortcut.h"

namespace quenvo::install {

std::optional<std::string> CreateDesktopShortcut(const std::string& desktopFolder,
                                                 const std::string& target, const std::string& name,
                                                 const std::string& arguments,
                                                 const std::string& workingFolder) {
    // With no desktop folder the path would have no folder before the separator, so nothing is
    // attempted.
    if (desktopFolder.empty()) {
        return std::nullopt;
    }
    // The name is used as given. For example "C:\Users\Ana\Desktop", "\" and "Editor" give
    // "C:\Users\Ana\Desktop\Editor.lnk".
    std::string linkPath = desktopFolder + platform::pathSeparator() + name + ".lnk";
    if (!platform::saveShortcut(linkPath, target, arguments, workingFolder)) {
        return std::nullopt;
    }
    return linkPath;
}

} // namespace quenvo::install
