// Grabs the main window with the demo catalogue loaded, ticked and reconciled as a user
// sees it. Set QUENVO_SCREENSHOT to a file name to keep the picture.
#include "core/catalogue/size_format.h"
#include "store_window_fixture.h"

#include <QPixmap>
#include <cstdlib>

namespace quenvo {
namespace {

using MainWindowLook = test::StoreWindowTest;

TEST_F(MainWindowLook, Screenshot) {
    startStore();
    // What the reconciliation writes: sizes for every application, the installed state
    // of a few.
    Form1->catalogue().forEachNode([](CatalogNode& node) {
        if (node.parent() != nullptr) {
            node.Entry.DownloadSize = FormatSize(std::stoll(node.Entry.DownloadSizeBytes), ',');
        }
    });
    app(1, 0).Entry.IsInstalled = "si";
    app(1, 0).Entry.Installed = "si (118.0.1)";
    app(3, 1).Entry.IsInstalled = "si";
    app(3, 1).Entry.Installed = "si (23.006)";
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
    if (const char* path = std::getenv("QUENVO_SCREENSHOT")) {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }
}

} // namespace
} // namespace quenvo
