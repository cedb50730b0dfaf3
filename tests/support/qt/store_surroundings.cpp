#include "support/qt/store_surroundings.h"

#include "Unit2.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "install_runner.h"
#include "platform/folders.h"

#include <filesystem>

namespace quenvo::test {

namespace {

void resetStoreLifetime() {
    ResetApplicationTerminationForTesting();
    ResetGuiCallsForTesting();
}

} // namespace

StoreSurroundings::StoreSurroundings(const Sandbox& sandbox)
    : prefix_("WINEPREFIX", sandbox.path("prefix")), temp_("TEMP", sandbox.path("tmp")) {
    std::filesystem::create_directories(sandbox.path("prefix/drive_c"));
    std::filesystem::create_directories(sandbox.path("tmp"));
    std::filesystem::create_directories(sandbox.path("program"));
    platform::setProgramFolderForTesting(sandbox.path("program"));
    resetStoreLifetime();
}

StoreSurroundings::~StoreSurroundings() {
    resetStoreLifetime();
    platform::setProgramFolderForTesting({});
    SetInstallPausesForTesting(2000, 500);
    TForm2::SetCloseWaitForTesting(2000);
}

} // namespace quenvo::test
