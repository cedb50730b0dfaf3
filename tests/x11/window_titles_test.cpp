// Every window and message box shows its title exactly as designed where a window
// manager reads it (_NET_WM_NAME), with nothing appended by the toolkit.
#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/delay.h"
#include "install_runner.h"
#include "mi_about.h"
#include "support/catalogue_server.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "x11/x_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace quenvo {
namespace {

// Waits until the window's X11 title is `expected` or five seconds have passed, and
// gives the title then.
std::string TitleOnceSettled(QWidget& window, const std::string& expected) {
    std::string title;
    for (int i = 0; i < 250; ++i) {
        QTest::qWait(20);
        title = test::NetWmName(window.winId());
        if (title == expected) {
            break;
        }
    }
    return title;
}

// While alive, notes the X11 title of every modal message box and then answers it with
// its escape button (no address is opened).
class MessageBoxTitles {
  public:
    MessageBoxTitles() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }
    const std::vector<std::string>& titles() const { return titles_; }

  private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            ticks_ = 0;
            return;
        }
        // A few ticks, so that the toolkit has sent the box's properties to the server.
        if (++ticks_ < 5) {
            return;
        }
        ticks_ = 0;
        titles_.push_back(test::NetWmName(box->winId()));
        if (QAbstractButton* escape = box->escapeButton()) {
            escape->click();
        } else {
            box->reject();
        }
    }
    QTimer timer_;
    int ticks_ = 0;
    std::vector<std::string> titles_;
};

// One application; the first category holds the store's own entry in another version,
// so that the update question comes.
std::string Catalogue() {
    const auto entry = [](const std::string& name, const std::string& version,
                          const std::string& kind) {
        const std::string values[] = {name,
                                      name + ".exe",
                                      "",
                                      version,
                                      "",
                                      "1024",
                                      "http://127.0.0.1/" + name + ".exe",
                                      kind,
                                      "",
                                      "",
                                      "",
                                      "",
                                      "1"};
        std::string json = "{";
        for (int i = 0; i < 13; ++i) {
            json += "\"v" + std::to_string(i) + "\":\"" + values[i] + "\"";
            json += i < 12 ? "," : "}";
        }
        return json;
    };
    return "{\"Quenvo\":{\"Quenvo\":" + entry("Quenvo", "9.9", "0") +
           "},\"Utilidades\":{\"Zipper\":" + entry("Zipper", "1.0", "1") + "}}";
}

class WindowTitlesTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        if (!test::OnXServer()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        server.body = Catalogue();
    }
    void TearDown() override {
        delete Form2;
        Form2 = nullptr;
        delete Form1;
    }

    test::CatalogueServer server;
    test::StoreSurroundings surroundings{sandbox};
};

TEST_F(WindowTitlesTest, EveryTitleReadsExactlyItsDesignText) {
    MessageBoxTitles boxes;
    test::StartStore(surroundings.newStore());
    ASSERT_FALSE(FirstActivation());
    EXPECT_EQ(TitleOnceSettled(*Form1, "Quenvo 1.2 - Instala Aplicaciones Automaticamente"),
              "Quenvo 1.2 - Instala Aplicaciones Automaticamente");
    ASSERT_EQ(boxes.titles().size(), 1u);
    EXPECT_EQ(boxes.titles()[0], "ACTUALIZACION DISPONIBLE");

    Form_app_instalados->show();
    EXPECT_EQ(TitleOnceSettled(*Form_app_instalados, "Installed applications"),
              "Installed applications");
    Form_app_instalados->hide();
    Form_about->show();
    EXPECT_EQ(TitleOnceSettled(*Form_about, "Information"), "Information");
    Form_about->hide();
    Form2 = new TForm2(Form1->store(), nullptr, {.closeWait = std::chrono::milliseconds(0)});
    Form2->show();
    EXPECT_EQ(TitleOnceSettled(*Form2, "Quenvo - Instalando Programas"),
              "Quenvo - Instalando Programas");

    // No jobs: the runner goes straight to its closing question, then closes the windows.
    std::thread runner([] {
        InstallAll(Form2->store(), {std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
    });
    for (int i = 0; i < 1000 && !ApplicationTerminating(); ++i) {
        QTest::qWait(20);
    }
    runner.join();
    ASSERT_EQ(boxes.titles().size(), 2u);
    EXPECT_EQ(boxes.titles()[1], "Information");
}

} // namespace
} // namespace quenvo
