#include "support/qt/store_surroundings.h"

#include "Unit1.h"
#include "common/application_lifetime.h"
#include "core/settings.h"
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

std::unique_ptr<Store> MakeSandboxStore(const Sandbox& sandbox) {
    std::filesystem::create_directories(sandbox.path("program"));
    std::filesystem::create_directories(sandbox.path("data"));
    return std::make_unique<Store>(FolderStorePlace(settings::catalogUrl(),
                                                    sandbox.path("program") + "/",
                                                    sandbox.path("data/state.json")),
                                   WarnAboutStoreState);
}

StoreSurroundings::StoreSurroundings(const Sandbox& sandbox)
    : sandbox_(sandbox), prefix_("WINEPREFIX", sandbox.path("prefix")),
      temp_("TEMP", sandbox.path("tmp")), statePath_(sandbox.path("data/state.json")) {
    std::filesystem::create_directories(sandbox.path("prefix/drive_c"));
    std::filesystem::create_directories(sandbox.path("tmp"));
    std::filesystem::create_directories(sandbox.path("program"));
    std::filesystem::create_directories(sandbox.path("data"));
    lifetime_ = newStoreLifetime();
}

StoreSurroundings::~StoreSurroundings() {
    lifetime_.reset();
}

Store& StoreSurroundings::newStore(const Policy& policy) {
    stores_.push_back(std::make_unique<Store>(
        FolderStorePlace(settings::catalogUrl(), sandbox_.path("program") + "/", statePath_),
        WarnAboutStoreState, policy));
    return *stores_.back();
}

Store& StoreSurroundings::store() {
    return stores_.empty() ? newStore() : *stores_.back();
}

void StartStore(Store& store, RemovalOptions removal) {
    Form1 = new TForm1(store, nullptr, std::move(removal));
    Form1->show();
    QTest::qWait(50);
    QTRY_VERIFY_WITH_TIMEOUT(!FirstActivation(), 3000);
    // The load pauses half a second before it reconciles.
    QTest::qWait(700);
}

} // namespace quenvo::test
