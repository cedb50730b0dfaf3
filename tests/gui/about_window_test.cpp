/*
 * Drives the about window TForm_about through QTest: its fixed texts and sizes, and the two copy
 * buttons that copy an address and show a label for about a second. It also covers the linked
 * pictures and the close button. Each test gets a new window, shown in SetUp, and its own
 * ApplicationLifetime. A copy click returns only when the label's wait ends, so timing tests start
 * a 50 ms QTimer first. The timer records Label6 and Label7 visibility while the event loop runs
 * inside the click, and expectVisibleBetween checks the recorded stretch afterwards.
 */
#include "common/application_lifetime.h"
#include "common/delay.h"
#include "core/settings.h"
#include "mi_about.h"
#include "support/qt/address_recorder.h"
#include "ui_mi_about.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quenvo {
namespace {

// Converts the settings' string_view constants through UTF-8 with an explicit length, so no
// terminating zero is needed.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

class AboutWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        about->show();
        // Lets the event loop run briefly so the show has taken effect before visibility is read.
        QTest::qWait(20);
    }

    // Samples whether a label is visible every 50 ms while the test runs.
    struct Sample {
        // Milliseconds since startSampling started the clock.
        qint64 At;
        bool Visible6;
        bool Visible7;
    };
    void startSampling() {
        clock.start();
        // Samples arrive only while events are processed, which here means during a click's wait.
        QObject::connect(&sampler, &QTimer::timeout, [this] {
            samples.push_back({clock.elapsed(), about->ui().Label6->isVisible(),
                               about->ui().Label7->isVisible()});
        });
        sampler.start(50);
    }
    // Every sample in [from, to] saw the label(s) visible.
    void expectVisibleBetween(qint64 from, qint64 to, bool label6, bool label7) {
        // Requiring at least one sample stops an empty window of time from passing unchecked.
        int checked = 0;
        for (const Sample& sample : samples) {
            if (sample.At >= from && sample.At <= to) {
                ++checked;
                if (label6) {
                    EXPECT_TRUE(sample.Visible6) << "at " << sample.At;
                }
                if (label7) {
                    EXPECT_TRUE(sample.Visible7) << "at " << sample.At;
                }
            }
        }
        EXPECT_GT(checked, 0);
    }

    // A run of its own, not ending whatever an earlier test did, around the window.
    ApplicationLifetime lifetime;
    // gtest builds a fixture per test, so each test has a fresh window.
    std::unique_ptr<TForm_about> about = std::make_unique<TForm_about>();
    QElapsedTimer clock;
    QTimer sampler;
    std::vector<Sample> samples;
};

TEST_F(AboutWindowTest, ShowsTheMakerAndItsAddresses) {
    EXPECT_EQ(about->windowTitle(), "Information");
    EXPECT_EQ(about->size(), QSize(920, 610));
    EXPECT_EQ(about->ui().Label1->text(), "Lumbrix");
    EXPECT_EQ(about->ui().Label3->text(), QString::fromStdString(settings::homeHost()));
    EXPECT_EQ(about->ui().Edit1->text(), text(settings::kAboutEmail1));
    EXPECT_EQ(about->ui().Edit2->text(), text(settings::kAboutEmail2));
    EXPECT_TRUE(about->ui().Edit1->isReadOnly());
    // Both copied labels stay hidden until a copy.
    EXPECT_FALSE(about->ui().Label6->isVisible());
    EXPECT_FALSE(about->ui().Label7->isVisible());
    EXPECT_EQ(about->ui().Image9->size(), QSize(471, 300));
    EXPECT_EQ(about->ui().Image5->size(), QSize(146, 60));
    // QUENVO_ABOUT_SCREENSHOT names a file to keep a picture of the window in.
    if (const char* path = std::getenv("QUENVO_ABOUT_SCREENSHOT")) {
        // Only when the variable is set: grab renders the window and the test fails if saving the
        // PNG fails.
        EXPECT_TRUE(about->grab().save(QString::fromLocal8Bit(path), "PNG"));
    }
}

TEST_F(AboutWindowTest, ACopyPutsTheAddressOnTheClipboardAndShowsCopiedForASecond) {
    // A known clipboard text first, so the copy is seen replacing it.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    startSampling();
    QTest::mouseClick(about->ui().BitBtn2, Qt::LeftButton);
    // Measured right after the click, which returns only after the label's one-second wait.
    const qint64 took = clock.elapsed();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text(settings::kAboutEmail2));
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(about->ui().Label7->isVisible());
    // Checks up to 950 ms only, leaving a margin before the label hides near 1000 ms.
    expectVisibleBetween(0, 950, false, true);
}

TEST_F(AboutWindowTest, ASecondClickDuringTheWaitKeepsTheLabelASecondLonger) {
    startSampling();
    // A second click on the same button at 600 ms nests a wait that ends near 1600 ms. The first
    // wait's second has already passed by then, so it ends at once and the label shows until about
    // 1550 ms.
    QTimer::singleShot(600, [this] { QTest::mouseClick(about->ui().BitBtn1, Qt::LeftButton); });
    QTest::mouseClick(about->ui().BitBtn1, Qt::LeftButton);
    const qint64 took = clock.elapsed();
    // The first wait resumes only after the second has ended, then ends at once.
    EXPECT_GE(took, 1600);
    EXPECT_LT(took, 2500);
    EXPECT_FALSE(about->ui().Label6->isVisible());
    expectVisibleBetween(0, 1550, true, false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text(settings::kAboutEmail1));
}

TEST_F(AboutWindowTest, TheOtherCopyButtonDuringTheWaitKeepsBothLabels) {
    startSampling();
    // The other button at 400 ms keeps both labels up from 450 to 1350 ms. It copies last, so its
    // address ends on the clipboard.
    QTimer::singleShot(400, [this] { QTest::mouseClick(about->ui().BitBtn2, Qt::LeftButton); });
    QTest::mouseClick(about->ui().BitBtn1, Qt::LeftButton);
    EXPECT_GE(clock.elapsed(), 1400);
    expectVisibleBetween(450, 1350, true, true);
    EXPECT_FALSE(about->ui().Label6->isVisible());
    EXPECT_FALSE(about->ui().Label7->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text(settings::kAboutEmail2));
}

TEST_F(AboutWindowTest, PicturesAndTheWebAddressOpenTheirPages) {
    // Gathers, in click order, the addresses the clicks ask to open.
    test::AddressRecorder recorder;
    QLabel* links[] = {about->ui().Label3, about->ui().Image2, about->ui().Image3,
                       about->ui().Image4, about->ui().Image5, about->ui().Image6,
                       about->ui().Image7, about->ui().Image8, about->ui().Image9,
                       about->ui().Image10};
    for (QLabel* link : links) {
        QTest::mouseClick(link, Qt::LeftButton);
    }
    // In click order. Each is the fully encoded form of a settings constant, except Image8, which
    // gives a mailto for the first address with a fixed percent-encoded subject.
    const QStringList expected = {
        QUrl(text(settings::kHomeUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutSocialUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutMicroblogUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutDonationUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutChatUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutPhoneChatUrl)).toString(QUrl::FullyEncoded),
        "mailto:" + text(settings::kAboutEmail1) + "?subject=Consulta%20sobre%20Quenvo",
        QUrl(text(settings::kAboutVideoUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutGroupUrl)).toString(QUrl::FullyEncoded),
        QUrl(text(settings::kAboutShortVideoUrl)).toString(QUrl::FullyEncoded),
    };
    // ASSERT stops before indexing when the counts differ.
    ASSERT_EQ(recorder.opened.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.opened[i].toStdString(), expected[i].toStdString()) << i;
    }
}

TEST_F(AboutWindowTest, CerrarHidesTheWindowToShowAgainLater) {
    // The close button hides rather than destroys the window, so show works again.
    QTest::mouseClick(about->ui().SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
    about->show();
    EXPECT_TRUE(about->isVisible());
}

} // namespace
} // namespace quenvo
