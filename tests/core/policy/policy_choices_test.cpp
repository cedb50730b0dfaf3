// A policy value wins over the command line and the environment; without one, the command
// line wins over the environment, as before.
#include "core/policy/policy_choices.h"
#include "core/store/store.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace quenvo {
namespace {

// The two test::ScopedEnv values set QUENVO_CATALOG_URL and QUENVO_SOURCE. With an empty Policy,
// the catalogue URL comes from the environment. The installer source falls back to the environment
// only when the command-line argument is empty.
TEST(PolicyChoicesTest, ThePolicyWinsThenTheCommandLineThenTheEnvironment) {
    const test::ScopedEnv catalogue("QUENVO_CATALOG_URL", "https://entorno.example/bdzal12.json");
    const test::ScopedEnv source("QUENVO_SOURCE", "/espejo/del/entorno");
    Policy policy;
    EXPECT_EQ(ChosenCatalogUrl(policy), "https://entorno.example/bdzal12.json");
    EXPECT_EQ(MachineStorePlace(policy).catalogUrl, "https://entorno.example/bdzal12.json");
    EXPECT_EQ(ChosenInstallerSource(policy, ""), "/espejo/del/entorno");
    EXPECT_EQ(ChosenInstallerSource(policy, "/espejo/de/la/orden"), "/espejo/de/la/orden");
    // With no policy timeout, the command-line limit of 60 seconds comes back unchanged.
    EXPECT_EQ(ChosenInstallerLimit(policy, std::chrono::seconds(60)), std::chrono::seconds(60));

    policy.catalogUrl = "https://directiva.example/bdzal12.json";
    policy.source = "\\\\servidor\\espejo";
    policy.installerTimeout = std::chrono::seconds(0);
    EXPECT_EQ(ChosenCatalogUrl(policy), "https://directiva.example/bdzal12.json");
    EXPECT_EQ(MachineStorePlace(policy).catalogUrl, "https://directiva.example/bdzal12.json");
    EXPECT_EQ(ChosenInstallerSource(policy, ""), "\\\\servidor\\espejo");
    // Once policy.source is set, even a non-empty command-line source loses to it.
    EXPECT_EQ(ChosenInstallerSource(policy, "/espejo/de/la/orden"), "\\\\servidor\\espejo");
    EXPECT_EQ(ChosenInstallerLimit(policy, std::chrono::seconds(60)), std::chrono::seconds(0));
}

class StorePolicyTest : public test::SandboxTest {};

TEST_F(StorePolicyTest, WithoutSkippingAllowedTheUsersChoicesCountForNothing) {
    // The saved state holds a skipped version for Editor and a hold for Lector. With
    // allowSkipVersion false, offerState must hide both, and choicesFor must offer none of skip,
    // hold or resume.
    StoreState state;
    state.applications["Editor"].skippedVersion = "3.0";
    state.applications["Lector"].held = true;
    const std::string statePath = sandbox.path("state.json");
    ASSERT_TRUE(SaveStoreState(statePath, state));

    Policy forbidding;
    forbidding.allowSkipVersion = false;
    Store managed(FolderStorePlace("https://a.example/bdzal12.json", sandbox.path(), statePath), {},
                  forbidding);
    const StoreState offered = managed.offerState(managed.readState());
    EXPECT_TRUE(offered.applications.at("Editor").skippedVersion.empty());
    EXPECT_FALSE(offered.applications.at("Lector").held);
    TCatalogEntry editor;
    editor.Name = "Editor";
    editor.ExeName = "editor_setup.exe";
    const UpdateChoices choices = managed.choicesFor(editor);
    EXPECT_FALSE(choices.skipVersion || choices.hold || choices.resume);
    // Resume is asked for while the policy forbids choices, so the file on disk must still read
    // 3.0 afterwards.
    managed.changeUpdateChoice(editor, UpdateChoice::Resume);
    EXPECT_EQ(LoadStoreState(statePath).state.applications.at("Editor").skippedVersion, "3.0")
        << "a choice the policy does not allow is not kept either";

    // A Store built without a policy reads the same file and offers the skipped version again. The
    // policy therefore only filters what is offered and leaves the stored state as it was.
    Store free(FolderStorePlace("https://a.example/bdzal12.json", sandbox.path(), statePath), {});
    EXPECT_EQ(free.offerState(free.readState()).applications.at("Editor").skippedVersion, "3.0");
}

} // namespace
} // namespace quenvo
