#include "platform/desktop_folder.h"

#include "platform/registry.h"
#include "platform/wine_prefix.h"

namespace quenvo::platform {

namespace {

std::string shellFolder(RegistryRoot root, const std::string& value) {
    const std::unique_ptr<RegistryReader> registry = createRegistryReader();
    registry->setRoot(root);
    if (!registry->openKeyReadOnly(
            "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            RegistryView::Wow64_64Key)) {
        return {};
    }
    std::string folder;
    try {
        // Used as stored: an expandable value is not expanded.
        folder = registry->readString(value);
    } catch (const InvalidRegistryDataType&) {
        // Shortcuts are made on the installation runner's thread, where an error would end
        // the program: a desktop that cannot be read is treated as no desktop.
        return {};
    }
    registry->closeKey();
    return folder.empty() ? std::string() : hostPathForWindowsPath(folder);
}

} // namespace

std::string desktopFolder() {
    return shellFolder(RegistryRoot::CurrentUser, "Desktop");
}

std::string publicDesktopFolder() {
    return shellFolder(RegistryRoot::LocalMachine, "Common Desktop");
}

} // namespace quenvo::platform
