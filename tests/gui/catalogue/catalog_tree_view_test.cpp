/*
 * Checks the catalogue tree of the main window against the demo catalogue: how category and
 * application rows look, the column layout, and how ticks pass between a category and its
 * applications. It also covers the selection summary in Label3, the hidden buttons, the links and
 * the anchored controls. Each test starts the store through the fixture and reaches rows as
 * category(row) and app(category, row), where category 0 is the store's own hidden one. The locale
 * is Spanish around every test, so summaries write sizes with a decimal comma, as in 1,02 GB.
 */
#include "app_instalados.h"
#include "catalogue/image_list.h"
#include "core/catalogue/size_format.h"
#include "core/settings.h"
#include "store_window_fixture.h"
#include "support/qt/address_recorder.h"
#include "support/qt/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QUrl>

namespace quenvo {
namespace {

using test::StoreWindowTest;

// Short names for the three tick states, used in the expected state lists.
constexpr auto U = CheckState::Unchecked;
constexpr auto C = CheckState::Checked;
constexpr auto M = CheckState::Mixed;

// Rows: 0 Quenvo (hidden), 1 Navegadores e Internet (50 MB, 25 MB, 10 MB),
// 2 Multimedia, 3 Oficina, 4 Utilidades, 5 Desarrollo.
class CatalogTreeViewTest : public StoreWindowTest {
  protected:
    // Runs after the base setup and before any store starts, so every size text is formatted the
    // Spanish way.
    void SetUp() override {
        StoreWindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    void TearDown() override {
        // Restored before the base teardown, so later tests see the C locale.
        QLocale::setDefault(QLocale::c());
        StoreWindowTest::TearDown();
    }
    // The node's own state first, then each direct child's, so a category with three applications
    // gives four entries.
    std::vector<CheckState> states(const CatalogNode& node) {
        std::vector<CheckState> result = {node.checkState()};
        for (const auto& child : node.children()) {
            result.push_back(child->checkState());
        }
        return result;
    }
};

TEST_F(CatalogTreeViewTest, RowsShowTheirKindColumnsAndPictures) {
    startStore();
    const QAbstractItemModel* model = view()->model();
    const QModelIndex navegadores = indexOf(category(1));
    EXPECT_EQ(model->data(navegadores).toString(), "Navegadores e Internet");
    // Category rows are drawn blue, bold and italic, with picture 0.
    EXPECT_EQ(model->data(navegadores, Qt::ForegroundRole).value<QColor>(), QColor(87, 130, 242));
    const QFont categoryFont = model->data(navegadores, Qt::FontRole).value<QFont>();
    EXPECT_TRUE(categoryFont.bold());
    EXPECT_TRUE(categoryFont.italic());
    EXPECT_EQ(model->data(navegadores, Qt::DecorationRole).value<QPixmap>().toImage(),
              ImageList1(0).toImage());
    // Columns 4, 6, 7 and 10 carry application data only, so a category shows them empty.
    for (int column : {4, 6, 7, 10}) {
        EXPECT_EQ(model->data(indexOf(category(1), column)).toString(), "") << column;
    }

    CatalogNode& navegante = app(1, 0);
    const QModelIndex row = indexOf(navegante);
    EXPECT_FALSE(model->data(row, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->data(row, Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(model->data(row, Qt::DecorationRole).value<QPixmap>().toImage(),
              ImageList1(12).toImage());
    // The Installed column has no picture of its own.
    EXPECT_FALSE(model->data(indexOf(navegante, 4), Qt::DecorationRole).isValid());
    // The entry is changed on the node with no refresh, and the model shows the change at once, so
    // data() reads the node's entry each time it is asked.
    navegante.Entry.Installed = "si (118.0.1)";
    navegante.Entry.DownloadSize = "50 MB";
    EXPECT_EQ(model->data(indexOf(navegante, 4)).toString(), "si (118.0.1)");
    // Column 7 shows the catalogue's version 118.0.2, not the installed one.
    EXPECT_EQ(model->data(indexOf(navegante, 7)).toString(), "118.0.2");
    EXPECT_EQ(model->data(indexOf(navegante, 10)).toString(), "50 MB");
    // An image index of -1, 53 or 1000 gives no picture.
    for (int image : {-1, 53, 1000}) {
        navegante.Entry.ImageIndex = image;
        EXPECT_FALSE(model->data(row, Qt::DecorationRole).isValid()) << image;
    }

    const QHeaderView* header = view()->header();
    struct Column {
        int Index;
        int Width;
    };
    for (const Column& shown :
         {Column{0, 250}, Column{4, 120}, Column{6, 120}, Column{7, 120}, Column{10, 120}}) {
        EXPECT_FALSE(header->isSectionHidden(shown.Index)) << shown.Index;
        EXPECT_EQ(header->sectionSize(shown.Index), shown.Width) << shown.Index;
    }
    // Only these five of the model's columns are visible.
    EXPECT_EQ(header->count() - header->hiddenSectionCount(), 5);
    // "Version Actual" stands between "Instalado" and "Ultima Version".
    EXPECT_EQ(header->sectionPosition(6), header->sectionPosition(4) + header->sectionSize(4));
    EXPECT_EQ(header->sectionPosition(7), header->sectionPosition(6) + header->sectionSize(6));
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), "Version Actual");
    EXPECT_EQ(model->headerData(9, Qt::Horizontal).toString(), "Tamaño Descarga bytes");
    // Rows are 22 pixels high.
    EXPECT_EQ(view()->visualRect(row).height(), 22);
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(view()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(view()->rootIsDecorated());
}

TEST_F(CatalogTreeViewTest, AMovedHeaderStillShowsField7) {
    startStore();
    QHeaderView* header = view()->header();
    // Logical column 7 is moved to the first visual place. A point 5 pixels in must then fall on
    // it, and indexAt must still give logical column 7 with its version.
    header->moveSection(header->visualIndex(7), 0);
    ASSERT_EQ(header->logicalIndexAt(5), 7);
    const QRect navegante = view()->visualRect(indexOf(app(1, 0)));
    const QModelIndex under = view()->indexAt(QPoint(5, navegante.center().y()));
    EXPECT_EQ(under.column(), 7);
    EXPECT_EQ(under.data().toString(), "118.0.2");
}

TEST_F(CatalogTreeViewTest, ClicksAndTheSpaceKeyTrackBetweenCategoryAndApplications) {
    startStore();
    enum class Input { Click, Space };
    struct Step {
        const char* What;
        Input How;
        int Target; // -1: the category, else an application
        std::vector<CheckState> After;
        std::string Summary;
    };
    // Worked sizes: Navegante 50 MB, Correo Libre 25 MB and Charla 10 MB make 85 MB. Unticking
    // Correo leaves 50 + 10 = 60. Space on the mixed category ticks all three again. Unticking
    // Navegante then leaves 25 + 10 = 35, unticking Correo leaves 10, and unticking Charla leaves
    // nothing, where the summary drops the size.
    const std::vector<Step> steps = {
        {"tick the category",
         Input::Click,
         -1,
         {C, C, C, C},
         "3 Aplicaciones Seleccionadas (85 MB)"},
        {"untick one", Input::Click, 1, {M, C, U, C}, "2 Aplicaciones Seleccionadas (60 MB)"},
        {"click the mixed category",
         Input::Space,
         -1,
         {C, C, C, C},
         "3 Aplicaciones Seleccionadas (85 MB)"},
        {"untick the first", Input::Space, 0, {M, U, C, C}, "2 Aplicaciones Seleccionadas (35 MB)"},
        {"untick the second",
         Input::Click,
         1,
         {M, U, U, C},
         "1 Aplicaciones Seleccionadas (10 MB)"},
        {"untick the last", Input::Click, 2, {U, U, U, U}, "0 Aplicaciones Seleccionadas"},
    };
    CatalogNode& navegadores = category(1);
    for (const Step& step : steps) {
        // Target -1 stands for the category itself.
        CatalogNode& target = step.Target < 0 ? navegadores : app(1, step.Target);
        if (step.How == Input::Click) {
            clickCheckBox(target);
        } else {
            pressSpaceOn(target);
        }
        EXPECT_EQ(states(navegadores), step.After) << step.What;
        EXPECT_EQ(label3(), step.Summary) << step.What;
        // The model's CheckStateRole must follow the category's own state, mapped to Qt's three
        // values.
        EXPECT_EQ(view()->model()->data(indexOf(navegadores), Qt::CheckStateRole).toInt(),
                  static_cast<int>(step.After[0] == C   ? Qt::Checked
                                   : step.After[0] == M ? Qt::PartiallyChecked
                                                        : Qt::Unchecked))
            << step.What;
    }
}

TEST_F(CatalogTreeViewTest, TheSummaryLeavesOutCollapsedAndHiddenApplications) {
    startStore();
    clickCheckBox(category(1)); // 85 MB in three
    clickCheckBox(app(2, 0));   // 40 MB
    // 85 MB + 40 MB = 125 MB over four applications.
    EXPECT_EQ(label3(), "4 Aplicaciones Seleccionadas (125 MB)");

    // Collapsing Navegadores takes its three applications out of the summary, though they stay
    // ticked. One more 30 MB tick then gives 40 + 30 = 70 MB over two.
    view()->collapse(indexOf(category(1)));
    EXPECT_FALSE(category(1).expanded());
    clickCheckBox(app(2, 1)); // 30 MB
    EXPECT_EQ(label3(), "2 Aplicaciones Seleccionadas (70 MB)");
    EXPECT_EQ(states(category(1)), (std::vector<CheckState>{C, C, C, C}));

    // BitBtn7 ticks every node, hidden ones included. The summary then counts Multimedia 4 +
    // Oficina 3 + Utilidades 4 + Desarrollo 3 = 14.
    QTest::mouseClick(Form1->ui().BitBtn7, Qt::LeftButton);
    Form1->catalogue().forEachNode([](CatalogNode& node) { EXPECT_EQ(node.checkState(), C); });
    // Everything but the hidden store category and the collapsed Navegadores.
    EXPECT_EQ(label3(), "14 Aplicaciones Seleccionadas (1,02 GB)");

    // BitBtn8 clears every tick, on hidden and collapsed nodes too.
    QTest::mouseClick(Form1->ui().BitBtn8, Qt::LeftButton);
    Form1->catalogue().forEachNode([](CatalogNode& node) { EXPECT_EQ(node.checkState(), U); });
    EXPECT_EQ(label3(), "0 Aplicaciones Seleccionadas");
}

TEST_F(CatalogTreeViewTest, ABadSizeIsShownAndTheSummaryKeepsItsText) {
    startStore();
    clickCheckBox(app(1, 0));
    const std::string before = label3();
    // A byte count that is not a whole number makes the next tick fail while the summary is worked
    // out.
    app(1, 1).Entry.DownloadSizeBytes = "12a";
    test::DialogAnswerer answerer;
    clickCheckBox(app(1, 1));
    // The box may come up after the click returns, so the test waits up to two seconds for it.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1u, 2000);
    EXPECT_EQ(answerer.seen()[0].Text, "\"12a\" no es un número entero válido");
    // The failed update leaves the summary as it was before the tick.
    EXPECT_EQ(label3(), before);
}

TEST_F(CatalogTreeViewTest, HiddenCommandsExpandCollapseReloadAndShowTheInventory) {
    startStore();
    // BitBtn4 collapses the categories and BitBtn3 expands them again, both in the view and in the
    // node's own expanded flag.
    QTest::mouseClick(Form1->ui().BitBtn4, Qt::LeftButton);
    EXPECT_FALSE(view()->isExpanded(indexOf(category(2))));
    EXPECT_FALSE(category(2).expanded());
    QTest::mouseClick(Form1->ui().BitBtn3, Qt::LeftButton);
    EXPECT_TRUE(view()->isExpanded(indexOf(category(2))));

    clickCheckBox(category(3));
    // BitBtn2 reloads the list: every tick is cleared and the store's own category row is hidden
    // again.
    QTest::mouseClick(Form1->ui().BitBtn2, Qt::LeftButton);
    EXPECT_EQ(label3(), "Lista de Programas Cargado !");
    Form1->catalogue().forEachNode([](CatalogNode& node) { EXPECT_EQ(node.checkState(), U); });
    EXPECT_TRUE(view()->isRowHidden(0, {}));

    // BitBtn1 opens the installed-programs window without blocking the main one.
    QTest::mouseClick(Form1->ui().BitBtn1, Qt::LeftButton);
    ASSERT_NE(Form_app_instalados, nullptr);
    EXPECT_TRUE(Form_app_instalados->isVisible());
    EXPECT_FALSE(Form_app_instalados->isModal());
    // These commands work when clicked, yet they stay hidden from the user.
    for (QPushButton* hidden : {Form1->ui().BitBtn1, Form1->ui().BitBtn2, Form1->ui().BitBtn3,
                                Form1->ui().BitBtn4, Form1->ui().BitBtn12}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    }
}

TEST_F(CatalogTreeViewTest, LinksOpenTheirAddresses) {
    startStore();
    // Records the addresses that the clicks open instead of opening them.
    test::AddressRecorder recorder;
    QTest::mouseClick(Form1->ui().Image2, Qt::LeftButton);
    QTest::mouseClick(Form1->ui().BCButton1, Qt::LeftButton);
    // Built with explicit lengths from the constants' data() and size(). The banner address must
    // come before the group address.
    EXPECT_EQ(recorder.opened,
              (QStringList{
                  QString::fromUtf8(settings::kCommunityBannerUrl.data(),
                                    static_cast<qsizetype>(settings::kCommunityBannerUrl.size())),
                  QString::fromUtf8(settings::kCommunityGroupUrl.data(),
                                    static_cast<qsizetype>(settings::kCommunityGroupUrl.size()))}));
}

TEST_F(CatalogTreeViewTest, ControlsKeepTheirAnchorsWhenTheWindowGrows) {
    startStore();
    const QPoint install = Form1->ui().BitBtn5->pos();
    const QPoint group = Form1->ui().BCButton1->pos();
    const QPoint logo = Form1->ui().Image1->pos();
    // Grows the window by 100 x 50; qWait lets the resize and layout events run before positions
    // are read.
    Form1->resize(Form1->width() + 100, Form1->height() + 50);
    QTest::qWait(20);
    // BitBtn5 follows both the right and the bottom edge, BCButton1 only the right one, and Image1
    // does not move.
    EXPECT_EQ(Form1->ui().BitBtn5->pos(), install + QPoint(100, 50));
    EXPECT_EQ(Form1->ui().BCButton1->pos(), group + QPoint(100, 0));
    EXPECT_EQ(Form1->ui().Image1->pos(), logo);
    // The tree grows with the window to 919 x 522, and Label3's right edge moves from 834 to 934.
    EXPECT_EQ(Form1->ui().VST->size(), QSize(919, 522));
    EXPECT_EQ(Form1->ui().Label3->geometry().right(), 834 + 100);
}

} // namespace
} // namespace quenvo
