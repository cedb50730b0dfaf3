/*
 * Tests how ToggleCheck moves check states between a category and its applications, which nodes
 * raise the Checked callback and in what order, and how a Checking callback can refuse a change.
 * It also covers CheckAll, UncheckAll and ChosenApplications, and the selection summary, which
 * counts only ticked applications in visible, expanded categories and adds up their download
 * sizes. The fixture builds categories whose applications are each 1 MiB and records the names
 * passed to Checked in order.
 */
#include "core/catalogue/check_tracking.h"
#include "core/catalogue/selection_summary.h"
#include "core/common/conversions.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace quenvo {
namespace {

constexpr auto U = CheckState::Unchecked;
constexpr auto C = CheckState::Checked;
constexpr auto M = CheckState::Mixed;

// A tree of categories, each with the given number of applications named "<cat>.<i>"
// whose sizes are 1 MB each.
class TrackingTest : public ::testing::Test {
  protected:
    // Adds a top-level category and its applications, then opens it; every application is 1 MiB
    // ("1048576" bytes).
    CatalogNode* category(const std::string& name, int applications) {
        CatalogNode* node = tree.addChild(nullptr);
        node->Entry.Name = name;
        for (int i = 0; i < applications; ++i) {
            CatalogNode* app = tree.addChild(node);
            app->Entry.Name = name + "." + std::to_string(i);
            app->Entry.DownloadSizeBytes = "1048576";
        }
        tree.setExpanded(*node, true);
        return node;
    }
    CatalogNode* app(CatalogNode* cat, int i) {
        // Applications are the category's direct children, in the order they were added.
        return cat->children()[static_cast<std::size_t>(i)].get();
    }
    // The category's state comes first, then each application's, matching the Step.After vectors.
    std::vector<CheckState> states(const CatalogNode* cat) {
        std::vector<CheckState> result = {cat->checkState()};
        for (const auto& child : cat->children()) {
            result.push_back(child->checkState());
        }
        return result;
    }
    // The ',' is passed to SelectionSummaryText as its second argument; the expected texts below
    // contain no comma.
    std::string summary() { return SelectionSummaryText(ComputeSelectionSummary(tree), ','); }

    CatalogTree tree;
    std::vector<std::string> checked; // names in the order Checked was raised
    // The first callback is left empty, so nothing is refused. The second records each node whose
    // state changed.
    CheckEvents events{{}, [this](CatalogNode& node) { checked.push_back(node.Entry.Name); }};
};

TEST_F(TrackingTest, ClicksMoveStatesBetweenACategoryAndItsApplications) {
    struct Step {
        const char* What;
        int Target; // -1: the category, else the application's index
        std::vector<CheckState> After;
        std::vector<std::string> Checked;
    };
    // Only nodes whose state changes are reported. Ticking the category reports it first, then its
    // applications. Ticking an application reports it first, then the category if the category's
    // state changed. For example, "untick the second" leaves the category Mixed, so only "Cat.1"
    // is recorded.
    const std::vector<Step> steps = {
        {"tick the category", -1, {C, C, C, C}, {"Cat", "Cat.0", "Cat.1", "Cat.2"}},
        {"untick one", 1, {M, C, U, C}, {"Cat.1", "Cat"}},
        {"click the mixed category", -1, {C, C, C, C}, {"Cat", "Cat.1"}},
        {"untick the first", 0, {M, U, C, C}, {"Cat.0", "Cat"}},
        {"untick the second", 1, {M, U, U, C}, {"Cat.1"}},
        {"untick the last", 2, {U, U, U, U}, {"Cat.2", "Cat"}},
        {"tick one", 2, {M, U, U, C}, {"Cat.2", "Cat"}},
        {"tick the others", 0, {M, C, U, C}, {"Cat.0"}},
        {"complete the category", 1, {C, C, C, C}, {"Cat.1", "Cat"}},
        {"untick the category", -1, {U, U, U, U}, {"Cat", "Cat.0", "Cat.1", "Cat.2"}},
    };
    CatalogNode* cat = category("Cat", 3);
    for (const Step& step : steps) {
        checked.clear();
        ToggleCheck(tree, step.Target < 0 ? *cat : *app(cat, step.Target), events);
        EXPECT_EQ(states(cat), step.After) << step.What;
        EXPECT_EQ(checked, step.Checked) << step.What;
    }
}

TEST_F(TrackingTest, HiddenAndCollapsedApplicationsTakePart) {
    CatalogNode* hidden = category("Hidden", 2);
    CatalogNode* closed = category("Closed", 2);
    tree.setVisible(*hidden, false);
    tree.setExpanded(*closed, false);

    // Visibility and expansion do not stop a toggle, yet the summary still counts nothing from
    // these two categories.
    ToggleCheck(tree, *hidden, events);
    ToggleCheck(tree, *app(closed, 0), events);
    EXPECT_EQ(states(hidden), (std::vector<CheckState>{C, C, C}));
    EXPECT_EQ(states(closed), (std::vector<CheckState>{M, C, U}));
    EXPECT_EQ(summary(), "0 Aplicaciones Seleccionadas");
}

TEST_F(TrackingTest, ACategoryWithoutApplicationsChangesAlone) {
    // A category with no applications switches to Checked by itself.
    CatalogNode* empty = category("Empty", 0);
    ToggleCheck(tree, *empty, events);
    EXPECT_EQ(empty->checkState(), C);
    EXPECT_EQ(checked, std::vector<std::string>{"Empty"});
}

TEST_F(TrackingTest, ARefusedChildKeepsItsStateAndTheCategoryFollows) {
    CatalogNode* cat = category("Cat", 2);
    CheckEvents refusing = events;
    // The callback refuses only Cat.1, so it stays Unchecked and the category settles on Mixed.
    refusing.Checking = [](CatalogNode& node, CheckState) { return node.Entry.Name != "Cat.1"; };
    ToggleCheck(tree, *cat, refusing);
    EXPECT_EQ(states(cat), (std::vector<CheckState>{M, C, U}));
}

TEST_F(TrackingTest, NodesBelowApplicationsHaveNoCheckBox) {
    CatalogNode* cat = category("Cat", 1);
    // A node two levels below a category has no check box; toggling it changes nothing, and
    // toggling its parent does not reach it.
    CatalogNode* deep = tree.addChild(app(cat, 0));
    EXPECT_FALSE(HasCheckBox(*deep));
    EXPECT_TRUE(ToggleCheck(tree, *deep, events).empty());
    ToggleCheck(tree, *app(cat, 0), events);
    EXPECT_EQ(states(cat), (std::vector<CheckState>{C, C}));
    EXPECT_EQ(deep->checkState(), U);
}

TEST_F(TrackingTest, SummaryAndHandOffTakeTheShownTickedApplicationsOnly) {
    CatalogNode* hidden = category("Hidden", 2);
    CatalogNode* open = category("Open", 2);
    CatalogNode* closed = category("Closed", 3);
    tree.setVisible(*hidden, false);
    EXPECT_EQ(summary(), "0 Aplicaciones Seleccionadas");

    ToggleCheck(tree, *closed, events);
    tree.setExpanded(*closed, false);
    ToggleCheck(tree, *app(open, 0), events);
    // Only Open.0 counts while Closed is collapsed; 1 MiB is shown as 1024 KB.
    EXPECT_EQ(summary(), "1 Aplicaciones Seleccionadas (1024 KB)");

    tree.setExpanded(*closed, true);
    // Opening Closed adds its three ticked applications, making four at 1 MiB each.
    EXPECT_EQ(summary(), "4 Aplicaciones Seleccionadas (4 MB)");
    // The installer receives the same applications, in tree order.
    std::vector<std::string> chosen;
    for (const CatalogNode* node : ChosenApplications(tree)) {
        chosen.push_back(node->Entry.Name);
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"Open.0", "Closed.0", "Closed.1", "Closed.2"}));

    // CheckAll also ticks the hidden category, but the summary stays at five, because Hidden is
    // not shown.
    CheckAll(tree);
    for (CatalogNode* cat : {hidden, open, closed}) {
        for (CheckState state : states(cat)) {
            EXPECT_EQ(state, C) << cat->Entry.Name;
        }
    }
    EXPECT_EQ(summary(), "5 Aplicaciones Seleccionadas (5 MB)");

    UncheckAll(tree);
    tree.forEachNode([](CatalogNode& node) { EXPECT_EQ(node.checkState(), U); });
    EXPECT_EQ(summary(), "0 Aplicaciones Seleccionadas");
}

TEST_F(TrackingTest, SummaryOfSizesThatAddUpToZeroHasNoParenthesis) {
    CatalogNode* cat = category("Cat", 2);
    app(cat, 0)->Entry.DownloadSizeBytes = "0";
    app(cat, 1)->Entry.DownloadSizeBytes = "0";
    ToggleCheck(tree, *cat, events);
    EXPECT_EQ(summary(), "2 Aplicaciones Seleccionadas");
    app(cat, 0)->Entry.DownloadSizeBytes = "52428800";
    app(cat, 1)->Entry.DownloadSizeBytes = "26214400";
    // 52428800 + 26214400 = 78643200 bytes, which is 75 MiB.
    EXPECT_EQ(summary(), "2 Aplicaciones Seleccionadas (75 MB)");
}

TEST_F(TrackingTest, SummaryAddsSizesPast2GiB) {
    CatalogNode* cat = category("Cat", 2);
    app(cat, 0)->Entry.DownloadSizeBytes = "3221225472";
    app(cat, 1)->Entry.DownloadSizeBytes = "1073741824";
    ToggleCheck(tree, *cat, events);
    // 3221225472 + 1073741824 = 4294967296 bytes, past the 32-bit range, shown as 4 GB.
    EXPECT_EQ(summary(), "2 Aplicaciones Seleccionadas (4 GB)");
    // A sum past the largest count stays there instead of wrapping.
    app(cat, 0)->Entry.DownloadSizeBytes = "9223372036854775807";
    // The int64 maximum plus 1 GiB stays at the maximum.
    EXPECT_EQ(ComputeSelectionSummary(tree).Sum, std::numeric_limits<std::int64_t>::max());
}

TEST_F(TrackingTest, ABadSizeOfATickedShownApplicationRaises) {
    CatalogNode* cat = category("Cat", 1);
    app(cat, 0)->Entry.DownloadSizeBytes = "12a";
    // A bad size is not read while its application is unticked; once it is ticked, the summary
    // throws.
    EXPECT_NO_THROW(ComputeSelectionSummary(tree));
    ToggleCheck(tree, *cat, events);
    EXPECT_THROW(ComputeSelectionSummary(tree), InvalidIntegerError);
}

} // namespace
} // namespace quenvo
