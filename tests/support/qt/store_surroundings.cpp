#include "support/qt/store_surroundings.h"

#include "Unit1.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "platform/folders.h"
#include "reconciliation.h"

#include <QTest>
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
    std::filesystem::create_directories(sandbox.path("data"));
    SetStoreStatePathForTesting(sandbox.path("data/state.json"));
    resetStoreLifetime();
}

StoreSurroundings::~StoreSurroundings() {
    resetStoreLifetime();
    platform::setProgramFolderForTesting({});
    SetStoreStatePathForTesting({});
}

void StartStore() {
    Form1 = new TForm1();
    Form1->show();
    QTest::qWait(50);
    QTRY_VERIFY_WITH_TIMEOUT(!FirstActivation, 3000);
    // The load pauses half a second before it reconciles.
    QTest::qWait(700);
}

} // namespace quenvo::test
