// Grabs the main window with the demo catalogue loaded, ticked and reconciled as a user
// sees it. Set QUENVO_SCREENSHOT to a file name to keep the picture, and
// QUENVO_UPDATES_SCREENSHOT for the one of the updates that the catalogue offers.
#include "core/catalogue/size_format.h"
#include "reconciliation.h"
#include "store_window_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

namespace quenvo {
namespace {

class MainWindowLook : public test::StoreWindowTest {
  protected:
    // What the reconciliation writes for an application found installed.
    static void markInstalled(CatalogNode& node, const std::string& version) {
        node.Entry.IsInstalled = "si";
        node.Entry.Installed = "si (" + version + ")";
        node.Entry.CurrentVersion = version;
    }
    void fillSizes() {
        Form1->catalogue().forEachNode([](CatalogNode& node) {
            if (node.parent() != nullptr) {
                node.Entry.DownloadSize = FormatSize(std::stoll(node.Entry.DownloadSizeBytes), ',');
            }
        });
    }
    void keep(const QPixmap& shot, const char* variable) {
        if (const char* path = std::getenv(variable)) {
            ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG"));
        }
    }
};

TEST_F(MainWindowLook, Screenshot) {
    startStore();
    // What the reconciliation writes: sizes for every application, the installed state
    // of a few.
    fillSizes();
    markInstalled(app(1, 0), "118.0.1");
    markInstalled(app(3, 1), "23.006");
    ReviewUpdates();
    Form1->catalogue().refresh();
    clickCheckBox(app(1, 1));
    clickCheckBox(app(2, 0));
    clickCheckBox(app(2, 2));
    clickCheckBox(category(4));
    view()->setCurrentIndex(indexOf(app(2, 2)));
    view()->collapse(indexOf(category(5)));
    QTest::qWait(50);

    const QPixmap shot = Form1->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(label3(), "7 Aplicaciones Seleccionadas (408 MB)");
    keep(shot, "QUENVO_SCREENSHOT");
}

// Installed applications at several versions: the newer catalogue versions in bold dark
// orange beside the installed ones, and "Seleccionar actualizaciones" used.
TEST_F(MainWindowLook, UpdatesScreenshot) {
    startStore();
    fillSizes();
    markInstalled(app(1, 0), "118.0.1");
    markInstalled(app(1, 1), "115.3");
    markInstalled(app(2, 0), "3.0.9");
    markInstalled(app(2, 2), "2.10.34");
    markInstalled(app(3, 0), "7.5.8");
    markInstalled(app(3, 1), "23.006");
    markInstalled(app(4, 0), "23.01");
    markInstalled(app(4, 1), "6.16");
    ReviewUpdates();
    Form1->catalogue().refresh();
    EXPECT_EQ(Form1->ui().MenuItem7->text(), "Seleccionar actualizaciones (4)");
    Form1->ui().MenuItem7->trigger();
    view()->setCurrentIndex(indexOf(app(2, 0)));
    // "Archivo" open on the command. A menu is a window of its own, which grabbing the main
    // window leaves out: it is drawn over the grab where it stands.
    QMenu* archivo = Form1->ui().MenuItem1;
    const QMenuBar* bar = Form1->menuBar();
    archivo->popup(bar->mapToGlobal(bar->actionGeometry(archivo->menuAction()).bottomLeft()));
    archivo->setActiveAction(Form1->ui().MenuItem7);
    QTest::qWait(50);

    QPixmap shot = Form1->grab();
    ASSERT_FALSE(shot.isNull());
    {
        QPainter painter(&shot);
        painter.drawPixmap(archivo->geometry().topLeft() - Form1->mapToGlobal(QPoint(0, 0)),
                           archivo->grab());
    }
    archivo->hide();
    EXPECT_EQ(label3(), "4 Aplicaciones Seleccionadas (490 MB)");
    keep(shot, "QUENVO_UPDATES_SCREENSHOT");
}

} // namespace
} // namespace quenvo
