// What the main window shows where an administrator's policy fixes something: the pop-up
// menu's skip and hold choices disabled when skipping is not allowed, and an excluded
// application that cannot be ticked; each says "Administrado por su organización".
#include "core/catalogue/selection_summary.h"
#include "store_window_fixture.h"

#include <QMenu>

namespace quenvo {
namespace {

// Editor 2.9 is installed; the catalogue lists 3.0.
std::string ManagedMachineRegistry() {
    // One uninstall key carrying only a DisplayName and a DisplayVersion, written as the whole
    // system.reg.
    return "WINE REGISTRY Version 2\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\editor] "
           "1700000000\n\"DisplayName\"=\"Editor\"\n\"DisplayVersion\"=\"2.9\"\n";
}

// The store's own hidden category, then one category at row 1, so Editor is app(1, 0) and Visor is
// app(1, 1). The fields are name, version, bytes and picture index.
std::vector<test::DemoCategory> ManagedCatalogue() {
    return {
        {"Quenvo", {{"Quenvo", "1.2", "3145728", 2}}},
        {"Utilidades", {{"Editor", "3.0", "1048576", 17}, {"Visor", "5", "524288", 7}}},
    };
}

// The tooltip that each policy-fixed control is expected to carry.
const QString kManaged = QStringLiteral("Administrado por su organización");

class PolicyControlsTest : public test::StoreWindowTest {
  protected:
    // Replaces the demo catalogue and writes the registry before any store starts. On Windows the
    // test is skipped, and GTEST_SKIP in SetUp keeps the test body from running.
    void SetUp() override {
        StoreWindowTest::SetUp();
        server.body = test::CatalogueJson(ManagedCatalogue());
        sandbox.write("prefix/system.reg", ManagedMachineRegistry());
#ifdef _WIN32
        GTEST_SKIP() << "The Windows build reads the machine's own registry, which the fake "
                        "prefix's files do not stand for";
#endif
    }

    // Starts a store under the given policy and waits up to three seconds for the catalogue rows
    // to load.
    void startManaged(const Policy& policy) {
        test::StartStore(surroundings.newStore(policy));
        QTRY_VERIFY_WITH_TIMEOUT(Form1->ui().VST->model()->rowCount() > 0, 3000);
    }

    CatalogNode& editorNode() {
        return app(1, 0);
    }
    CatalogNode& visorNode() {
        return app(1, 1);
    }

    // Emits the context-menu signal at the centre of the row's Installed cell instead of clicking.
    // The row is scrolled into view first, so the point lies in the viewport. Returns null when no
    // menu came up, which callers assert against.
    QMenu* menuOn(const CatalogNode& node) {
        const QModelIndex index = indexOf(node, 4);
        view()->scrollTo(index);
        emit view()->customContextMenuRequested(view()->visualRect(index).center());
        QMenu* menu = Form1->PopupMenu1();
        return menu->isVisible() ? menu : nullptr;
    }
    // Names of the ticked applications, in the order ChosenApplications returns them.
    std::vector<std::string> ticked() {
        std::vector<std::string> names;
        for (const CatalogNode* node : ChosenApplications(Form1->catalogue())) {
            names.push_back(node->Entry.Name);
        }
        return names;
    }
};

TEST_F(PolicyControlsTest, WithoutSkippingAllowedTheMenusChoicesAreDisabledAndSaySo) {
    Policy policy;
    policy.allowSkipVersion = false;
    startManaged(policy);
    QMenu* menu = menuOn(editorNode());
    ASSERT_NE(menu, nullptr);
    // Tooltips must be switched on for the menu, since Qt menus hide item tooltips otherwise.
    EXPECT_TRUE(menu->toolTipsVisible());
    // The skip and hold choices; removing a program is not the policy's to forbid.
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    for (const QAction* item : items.mid(0, 3)) {
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        EXPECT_EQ(item->toolTip(), kManaged);
    }
    EXPECT_EQ(items[3]->objectName(), QStringLiteral("MenuItem14"));
    EXPECT_NE(items[3]->toolTip(), kManaged);
    menu->hide();
}

TEST_F(PolicyControlsTest, WithSkippingAllowedTheMenuIsAsBefore) {
    // A default Policy allows skipping, so the menu shows no tooltips and its first item is
    // enabled.
    startManaged({});
    QMenu* menu = menuOn(editorNode());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->toolTipsVisible());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_NE(menu->actions()[0]->toolTip(), kManaged);
    menu->hide();
}

TEST_F(PolicyControlsTest, AnExcludedApplicationCannotBeTickedAndSaysWhy) {
    Policy policy;
    // The excluded name differs in case from the catalogue's Visor_setup.exe, and the application
    // is still excluded, so the match ignores case.
    policy.excludedApplications = {"VISOR_setup.exe"};
    startManaged(policy);
    const QModelIndex visor = indexOf(visorNode());
    EXPECT_FALSE(view()->model()->flags(visor).testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(view()->model()->data(visor, Qt::ToolTipRole).toString(), kManaged);
    EXPECT_TRUE(view()->model()->flags(indexOf(editorNode())).testFlag(Qt::ItemIsEnabled));

    // Neither a click on its box nor Space changes its state.
    clickCheckBox(visorNode());
    pressSpaceOn(visorNode());
    EXPECT_EQ(visorNode().checkState(), CheckState::Unchecked);
    // Ticking the category, or everything, ticks all but the excluded one.
    clickCheckBox(category(1));
    EXPECT_EQ(ticked(), std::vector<std::string>{"Editor"});
    Form1->ui().BitBtn7->click();
    EXPECT_EQ(ticked(), std::vector<std::string>{"Editor"});
    EXPECT_EQ(visorNode().checkState(), CheckState::Unchecked);
}

} // namespace
} // namespace quenvo
