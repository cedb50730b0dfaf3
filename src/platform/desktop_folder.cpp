#include "platform/desktop_folder.h"

#include "platform/registry.h"
#include "platform/wine_prefix.h"

namespace quenvo::platform {

std::string desktopFolder() {
    const std::unique_ptr<RegistryReader> registry = createRegistryReader();
    registry->setRoot(RegistryRoot::CurrentUser);
    if (!registry->openKeyReadOnly(
            "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            RegistryView::Wow64_64Key)) {
        return {};
    }
    std::string folder;
    try {
        // Used as stored: an expandable value is not expanded.
        folder = registry->readString("Desktop");
    } catch (const InvalidRegistryDataType&) {
        // Shortcuts are made on the installation runner's thread, where an error would end
        // the program: a desktop that cannot be read is treated as no desktop.
        return {};
    }
    registry->closeKey();
    return folder.empty() ? std::string() : hostPathForWindowsPath(folder);
}

} // namespace quenvo::platform
