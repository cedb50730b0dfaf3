#include "support/qt/store_surroundings.h"

#include "Unit1.h"
#include "common/application_lifetime.h"
#include "platform/folders.h"
#include "reconciliation.h"

#include <QTest>
#include <filesystem>

namespace quenvo::test {

namespace {

// One test process runs many stores: each gets a run of its own, not ending whatever an
// earlier test did, and with no worker of an earlier store waiting on it.
std::unique_ptr<ApplicationLifetime> newStoreLifetime() {
    return std::make_unique<ApplicationLifetime>();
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
    lifetime_ = newStoreLifetime();
}

StoreSurroundings::~StoreSurroundings() {
    lifetime_.reset();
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
