/*
 * Checks how installed versions become update offers. OfferCatalogue builds a catalogue with the
 * store's own entry hidden first and marks it against an inventory. AssessUpdates then maps
 * application nodes to a status and note, weighing StoreState's skips, holds and records of past
 * installations. ShownUpdates, CountShownUpdates and SelectUpdates act only on offers whose nodes
 * are visible, RememberInstallations fills StoreState from a run's successful jobs, and
 * AvailableChoices with ApplyUpdateChoice drive skip, hold and resume. IsCurrentAtCatalogueVersion
 * decides what an install leaves alone.
 */
#include "core/catalogue/selection_summary.h"
#include "core/inventory/installed_marks.h"
#include "core/inventory/update_offers.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// File is initialised from Name, which is declared first, so a two-field brace list gives
// "Name_setup.exe".
struct OfferedApp {
    std::string Name;
    std::string Latest;
    std::string File = Name + "_setup.exe";
};

// The store's own hidden category first, then "Apps" with the applications given; marked
// against `inventory` as the reconciliation does.
class OfferCatalogue {
  public:
    OfferCatalogue(const std::vector<OfferedApp>& apps,
                   const std::vector<TInstalledProgram>& inventory) {
        CatalogNode* store = tree.addChild(nullptr);
        // The store's own entry at 1.3 is always present, so with "Quenvo" at 1.2 installed it is
        // offered first.
        tree.addChild(store)->Entry = entry({"Quenvo", "1.3"});
        tree.setVisible(*store, false);
        apps_ = tree.addChild(nullptr);
        for (const OfferedApp& app : apps) {
            tree.addChild(apps_)->Entry = entry(app);
        }
        // Expanding comes first because a collapsed category's applications count as not shown.
        tree.expandAll();
        MarkInstalled(tree, inventory, '.');
    }

    // Rows index the Apps category's children in the order given. at() throws past the end.
    CatalogNode& app(std::size_t row) { return *apps_->children().at(row); }
    CatalogNode& category() { return *apps_; }

    CatalogTree tree;

  private:
    static TCatalogEntry entry(const OfferedApp& app) {
        TCatalogEntry entry;
        entry.Name = app.Name;
        entry.SearchName = app.Name;
        entry.ExeName = app.File;
        entry.LatestVersion = app.Latest;
        entry.DownloadSizeBytes = "1024";
        return entry;
    }
    CatalogNode* apps_ = nullptr;
};

// Each application as "name:status:note", or "name:-" without an assessment.
std::vector<std::string> describe(const CatalogTree& tree, const UpdateOffers& offers) {
    // Indexed by the UpdateStatus value, so the order must follow that enum: available, skipped,
    // held, without effect.
    static const char* const kStatus[] = {"actualizable", "omitida", "retenida", "sin efecto"};
    std::vector<std::string> out;
    tree.forEachNode([&](CatalogNode& node) {
        if (node.level() == 0) {
            return;
        }
        // Offers are keyed by node address. An application with no offer prints ":-".
        const auto found = offers.find(&node);
        out.push_back(found == offers.end() ? node.Entry.Name + ":-"
                                            : node.Entry.Name + ":" +
                                                  kStatus[static_cast<int>(found->second.status)] +
                                                  ":" + found->second.note);
    });
    return out;
}

// Installed programs at several versions, the catalogue listing others.
const std::vector<TInstalledProgram> kOfferInventory = {
    {"Quenvo", "", "1.2", "", ""},           {"Editor 2.9.9", "", "2.9.9", "", ""},
    {"Navegante", "", "118.0.1", "", ""},    {"Compresor", "", "23.01", "", ""},
    {"Lector", "", "2.0", "", ""},           {"Reproductor", "", "3.0.9", "", ""},
    {"Misterio", "", "desconocida", "", ""}, {"Terminal", "", "", "", ""},
    {"Notas", "", "1.0-rc1", "", ""},
};

const std::vector<OfferedApp> kApps = {
    {"Editor", "3.0"},         {"Navegante", "118.0.2"}, {"Compresor", "23.01"}, {"Lector", "1.9"},
    {"Reproductor", "3.0.20"}, {"Misterio", "5.0"},      {"Terminal", "1.18"},   {"Notas", "1.0"},
    {"Nuevo", "1.0"},          {"Sonido", "2.0 (x64)"},
};

TEST(UpdateOffersTest, TheReconciliationWritesTheInstalledVersion) {
    OfferCatalogue catalogue(kApps, kOfferInventory);
    EXPECT_EQ(catalogue.app(0).Entry.CurrentVersion, "2.9.9");
    EXPECT_EQ(catalogue.app(0).Entry.Installed, "si (2.9.9)");
    // Terminal is installed with no known version, and Nuevo is not installed.
    EXPECT_EQ(catalogue.app(6).Entry.CurrentVersion, "");
    EXPECT_EQ(catalogue.app(6).Entry.IsInstalled, "si");
    EXPECT_EQ(catalogue.app(8).Entry.CurrentVersion, "");
    EXPECT_EQ(catalogue.app(8).Entry.IsInstalled, "");
}

TEST(UpdateOffersTest, OnlyANewerCatalogueVersionOfAKnownInstalledVersionIsOffered) {
    OfferCatalogue catalogue(kApps, kOfferInventory);
    const UpdateOffers offers = AssessUpdates(catalogue.tree, StoreState{});
    // Only a known installed version older than the catalogue's gets an offer. 3.0.9 against
    // 3.0.20 compares numerically, and "1.0-rc1" orders before "1.0". Lector's 2.0 is ahead of
    // 1.9, and Misterio's unreadable version and Terminal's empty one get none.
    EXPECT_EQ(describe(catalogue.tree, offers),
              (std::vector<std::string>{
                  "Quenvo:actualizable:Actualización disponible: 1.2 → 1.3",
                  "Editor:actualizable:Actualización disponible: 2.9.9 → 3.0",
                  "Navegante:actualizable:Actualización disponible: 118.0.1 → 118.0.2",
                  "Compresor:-",
                  "Lector:-",
                  "Reproductor:actualizable:Actualización disponible: 3.0.9 → 3.0.20",
                  "Misterio:-",
                  "Terminal:-",
                  "Notas:actualizable:Actualización disponible: 1.0-rc1 → 1.0",
                  "Nuevo:-",
                  "Sonido:-",
              }));
}

TEST(UpdateOffersTest, TheCommandTicksExactlyTheShownUpdates) {
    OfferCatalogue catalogue(kApps, kOfferInventory);
    const UpdateOffers offers = AssessUpdates(catalogue.tree, StoreState{});
    // Ticks from before are cleared, also hidden ones.
    catalogue.tree.setCheckState(catalogue.app(2), CheckState::Checked);
    catalogue.tree.setCheckState(*catalogue.tree.topLevel()[0]->children()[0], CheckState::Checked);
    // Four: Editor, Navegante, Reproductor and Notas, since the store's entry is in the hidden
    // category. CountShownUpdates gets only the offers, yet drops to 0 once the category is
    // collapsed below, so it reads the nodes' current state through the keys.
    EXPECT_EQ(ShownUpdates(catalogue.tree, offers).size(), 4u);
    EXPECT_EQ(CountShownUpdates(offers), 4);

    SelectUpdates(catalogue.tree, offers);

    std::vector<std::string> chosen;
    for (const CatalogNode* node : ChosenApplications(catalogue.tree)) {
        chosen.push_back(node->Entry.Name);
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"Editor", "Navegante", "Reproductor", "Notas"}));
    // The store's own entry is in the hidden category: not shown, not ticked.
    EXPECT_EQ(catalogue.tree.topLevel()[0]->children()[0]->checkState(), CheckState::Unchecked);
    EXPECT_EQ(catalogue.app(2).checkState(), CheckState::Unchecked);
    // Some of the category's children stay unticked, so it is Mixed.
    EXPECT_EQ(catalogue.category().checkState(), CheckState::Mixed);

    // A collapsed category's applications are not shown, so not taken.
    catalogue.tree.setExpanded(catalogue.category(), false);
    EXPECT_TRUE(ShownUpdates(catalogue.tree, offers).empty());
    EXPECT_EQ(CountShownUpdates(offers), 0);
    // Selecting with nothing shown still clears the earlier ticks.
    SelectUpdates(catalogue.tree, offers);
    EXPECT_EQ(catalogue.app(0).checkState(), CheckState::Unchecked);
    EXPECT_EQ(catalogue.category().checkState(), CheckState::Unchecked);
}

TEST(UpdateOffersTest, AllUpdatesTickedMakeTheCategoryTicked) {
    // Every application here has an update, so ticking them all ticks the category.
    OfferCatalogue catalogue({{"Editor", "3.0"}, {"Navegante", "119"}}, kOfferInventory);
    SelectUpdates(catalogue.tree, AssessUpdates(catalogue.tree, StoreState{}));
    EXPECT_EQ(catalogue.category().checkState(), CheckState::Checked);
}

// A run installs Editor 3.0; its setup program leaves the uninstall entry at 2.9.9.
TEST(UpdateOffersTest, AnInstallationWithoutEffectIsNotOfferedAgainUntilAnotherVersion) {
    OfferCatalogue run(kApps, kOfferInventory);
    JobList jobs;
    const auto addJob = [&jobs](const std::string& name, const std::string& file,
                                JobStatus status) {
        TInstallJob& job = jobs.append();
        job.SoftwareName = name;
        job.FileName = file;
        job.Status = status;
    };
    addJob("Editor", "Editor_setup.exe", JobStatus::Succeeded);
    addJob("Navegante", "Navegante_setup.exe", JobStatus::Failed);
    addJob("Reproductor", "Reproductor_setup.exe", JobStatus::Installing);
    addJob("Notas", "Notas_setup.exe", JobStatus::Succeeded);
    addJob("Desaparecida", "x.exe", JobStatus::Succeeded);
    addJob("Nuevo", "otro.exe", JobStatus::Succeeded);
    StoreState state;
    // Two are remembered, Editor and Notas. Navegante failed, Reproductor is still installing and
    // "Desaparecida" is not in the catalogue. "Nuevo" names the file "otro.exe" and has no
    // installed version.
    EXPECT_EQ(RememberInstallations(state, run.tree, SucceededInstallations(jobs)), 2);
    ASSERT_EQ(state.applications.size(), 2u);
    const InstallRecord& editor = *state.applications.at("Editor").lastInstall;
    EXPECT_EQ(editor.file, "Editor_setup.exe");
    EXPECT_EQ(editor.catalogueVersion, "3.0");
    // The recorded registry version is the one the reconciliation found, 2.9.9, not the
    // catalogue's.
    EXPECT_EQ(editor.registryVersion, "2.9.9");
    EXPECT_EQ(state.applications.at("Notas").lastInstall->registryVersion, "1.0-rc1");

    struct Case {
        const char* What;
        std::string Latest;
        std::string File;
        std::string Installed;
        std::string Expected;
    };
    // No effect needs three things: the catalogue version the record holds (3.0.0 equals 3.0), the
    // same installer file with ASCII case ignored, and the registry still at the recorded version.
    // A new version or installer is offered again, and 3.0 installed leaves nothing to offer.
    const std::vector<Case> cases = {
        {"the same version", "3.0", "Editor_setup.exe", "2.9.9",
         "Editor:sin efecto:Quenvo instaló 3.0; el programa declara 2.9.9"},
        {"the same version written otherwise", "3.0.0", "EDITOR_SETUP.EXE", "2.9.9",
         "Editor:sin efecto:Quenvo instaló 3.0; el programa declara 2.9.9"},
        {"another version listed", "3.0.1", "Editor_setup.exe", "2.9.9",
         "Editor:actualizable:Actualización disponible: 2.9.9 → 3.0.1"},
        {"another installer", "3.0", "Editor_setup_fixed.exe", "2.9.9",
         "Editor:actualizable:Actualización disponible: 2.9.9 → 3.0"},
        {"updated since", "3.0", "Editor_setup.exe", "3.0", "Editor:-"},
    };
    for (const Case& c : cases) {
        // The program name "Editor " plus the version contains the search key "Editor", so it
        // matches.
        OfferCatalogue next({{"Editor", c.Latest, c.File}},
                            {{"Editor " + c.Installed, "", c.Installed, "", ""}});
        // Index 1 because describe lists the store's own entry first.
        EXPECT_EQ(describe(next.tree, AssessUpdates(next.tree, state))[1], c.Expected) << c.What;
    }
}

TEST(UpdateOffersTest, AnInstallationThatTookEffectStaysOffered) {
    StoreState state;
    // The recorded registry versions, "3.0" and "", differ from what is installed now (2.9.9 and
    // 118.0.1), so the installations took effect and the offers stand.
    state.applications["Editor"].lastInstall = InstallRecord{"Editor_setup.exe", "3.0", "3.0"};
    state.applications["Navegante"].lastInstall =
        InstallRecord{"Navegante_setup.exe", "118.0.2", ""};
    OfferCatalogue catalogue({{"Editor", "3.0"}, {"Navegante", "118.0.2"}}, kOfferInventory);
    EXPECT_EQ(describe(catalogue.tree, AssessUpdates(catalogue.tree, state)),
              (std::vector<std::string>{
                  "Quenvo:actualizable:Actualización disponible: 1.2 → 1.3",
                  "Editor:actualizable:Actualización disponible: 2.9.9 → 3.0",
                  "Navegante:actualizable:Actualización disponible: 118.0.1 → 118.0.2",
              }));
}

TEST(UpdateOffersTest, SkipAndHoldAndTheirUndo) {
    OfferCatalogue catalogue(kApps, kOfferInventory);
    StoreState state;
    const TCatalogEntry& editor = catalogue.app(0).Entry;
    const TCatalogEntry& navegante = catalogue.app(1).Entry;
    const TCatalogEntry& compresor = catalogue.app(2).Entry;
    // Writes S, H and R for skip, hold and resume, with "-" where a choice is not available.
    const auto choices = [&state](const TCatalogEntry& entry) {
        const UpdateChoices c = AvailableChoices(entry, state);
        return std::string(c.skipVersion ? "S" : "-") + (c.hold ? "H" : "-") +
               (c.resume ? "R" : "-");
    };
    // Editor has a newer version, so it can be skipped or held. Compresor is current, so only hold
    // is offered.
    EXPECT_EQ(choices(editor), "SH-");
    EXPECT_EQ(choices(compresor), "-H-");

    // Skip records the catalogue's version at that moment, 3.0.
    ApplyUpdateChoice(state, editor, UpdateChoice::SkipVersion);
    ApplyUpdateChoice(state, navegante, UpdateChoice::Hold);
    ApplyUpdateChoice(state, compresor, UpdateChoice::Hold);
    EXPECT_EQ(state.applications.at("Editor").skippedVersion, "3.0");
    // Once a version is skipped, skip is gone and resume appears. A held application offers only
    // resume.
    EXPECT_EQ(choices(editor), "-HR");
    EXPECT_EQ(choices(navegante), "--R");
    UpdateOffers offers = AssessUpdates(catalogue.tree, state);
    EXPECT_EQ(offers.at(&catalogue.app(0)).status, UpdateStatus::Skipped);
    EXPECT_EQ(offers.at(&catalogue.app(0)).note,
              "Versión 3.0 omitida: no se ofrecerá hasta que el catálogo liste otra");
    EXPECT_EQ(offers.at(&catalogue.app(1)).status, UpdateStatus::Held);
    EXPECT_EQ(offers.at(&catalogue.app(1)).note, "No se buscan actualizaciones de esta aplicación");
    // A held application says so even without a newer version.
    EXPECT_EQ(offers.at(&catalogue.app(2)).status, UpdateStatus::Held);
    // Two remain shown: Reproductor and Notas.
    EXPECT_EQ(ShownUpdates(catalogue.tree, offers).size(), 2u);
    EXPECT_EQ(CountShownUpdates(offers), 2);

    // A skipped version no longer counts once the catalogue lists another one.
    OfferCatalogue later({{"Editor", "3.1"}}, kOfferInventory);
    EXPECT_EQ(AssessUpdates(later.tree, state).at(&later.app(0)).status, UpdateStatus::Available);

    ApplyUpdateChoice(state, editor, UpdateChoice::Resume);
    ApplyUpdateChoice(state, navegante, UpdateChoice::Resume);
    // Resume erases an application's state when nothing else is kept for it.
    EXPECT_EQ(state.applications.count("Editor"), 0u);
    EXPECT_EQ(state.applications.count("Navegante"), 0u);
    offers = AssessUpdates(catalogue.tree, state);
    EXPECT_EQ(offers.at(&catalogue.app(0)).status, UpdateStatus::Available);
    EXPECT_EQ(offers.at(&catalogue.app(1)).status, UpdateStatus::Available);
    EXPECT_EQ(choices(editor), "SH-");

    // Undo keeps what the store remembers of installations.
    state.applications["Compresor"].lastInstall = InstallRecord{"c.exe", "23.01", "23.01"};
    // With a recorded installation the entry survives, and only held is cleared.
    ApplyUpdateChoice(state, compresor, UpdateChoice::Resume);
    EXPECT_FALSE(state.applications.at("Compresor").held);
    EXPECT_TRUE(state.applications.at("Compresor").lastInstall);
}

// What an `install` leaves alone: the registry at the catalogue's version (or the store's own
// installation of it that the program does not acknowledge); for a portable program, the
// store's record of this version while its program file is there. Choices do not count.
TEST(IsCurrentAtCatalogueVersionTest, InstallLeavesAloneOnlyWhatIsThereAtTheCatalogueVersion) {
    struct Case {
        const char* what;
        const char* kind;
        const char* installed; // "si" or ""
        const char* current;   // the registry's version
        std::optional<InstallRecord> record;
        bool placed;
        bool held;
        bool expected;
    };
    // same: the store installed 2.0 and the program declares 1.9. older: a record of 1.5.
    // portable: a record of 2.0 with no registry version.
    const InstallRecord same{"app_setup.exe", "2.0", "1.9"};
    const InstallRecord older{"app_setup.exe", "1.5", ""};
    const InstallRecord portable{"app_setup.exe", "2.0", ""};
    // In these cases, setup kinds pass with the registry at or above 2.0, or matching a store
    // record of 2.0. Portable kinds pass only with a record at 2.0 and the file placed. "p2" fails
    // even at 2.0, and held never changes the answer.
    const Case cases[] = {
        {"setup at the catalogue's version", "1", "si", "2.0", {}, false, false, true},
        {"setup at a newer version", "2", "si", "2.1", {}, false, false, true},
        {"setup at an older version", "1", "si", "1.9", {}, false, false, false},
        {"setup held at an older version", "1", "si", "1.9", {}, false, true, false},
        {"setup the store installed, declaring older", "4", "si", "1.9", same, false, false, true},
        {"setup not installed", "3", "", "", {}, false, false, false},
        {"portable placed at this version", "p3", "", "", portable, true, false, true},
        {"portable placed, its file gone", "p1", "", "", portable, false, false, false},
        {"portable placed at an older version", "p3", "", "", older, true, false, false},
        {"portable never placed", "p3", "", "", {}, true, false, false},
        {"unknown kind", "p2", "si", "2.0", {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCatalogEntry entry;
        entry.Name = "App";
        entry.ExeName = "app_setup.exe";
        entry.Flag1 = c.kind;
        entry.LatestVersion = "2.0";
        entry.IsInstalled = c.installed;
        entry.CurrentVersion = c.current;
        StoreState state;
        // lastInstall is optional, so a case with {} leaves no record.
        state.applications["App"].lastInstall = c.record;
        state.applications["App"].held = c.held;
        EXPECT_EQ(IsCurrentAtCatalogueVersion(entry, state, c.placed), c.expected);
    }
}

} // namespace
} // namespace quenvo
