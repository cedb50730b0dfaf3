#include "platform/desktop_folder.h"
#include "platform/registry.h"

namespace quenvo::platform {

std::string desktopFolder() {
    const std::unique_ptr<RegistryReader> registry = createRegistryReader();
    registry->setRoot(RegistryRoot::CurrentUser);
    if (!registry->openKeyReadOnly(
            "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            RegistryView::Wow64_64Key)) {
        return {};
    }
    try {
        // Used as stored: an expandable value is not expanded.
        return registry->readString("Desktop");
    } catch (const InvalidRegistryDataType&) {
        // Shortcuts are made on the installation runner's thread, where an error would end
        // the program: a desktop that cannot be read is treated as no desktop.
        return {};
    }
}

} // namespace quenvo::platform
