/*
 * Tests the hand-off from the catalogue window to the installer window. The fixture builds a
 * catalogue tree by hand, with download URLs on a local test server. BitBtn5Click then turns the
 * ticked, shown applications into Form2's jobs. The first test checks which entries become jobs,
 * how the counters and the list show them, and that closing mid-download ends every worker and
 * removes the download folder. The other two tests check that a run waits on the run lock, shows a
 * waiting line meanwhile, and downloads only once it holds the lock.
 */
#include "Unit1.h"
#include "Unit2.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "core/download/uDownload.h"
#include "jobs/job_list_model.h"
#include "platform/folders.h"
#include "platform/run_lock.h"
#include "support/download_server.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "ui_Unit2.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

class HandOffTest : public test::SandboxTest {
  protected:
    // Only z.exe and b.exe get bodies, each 1 << 20 = 1048576 bytes. The catalogue variable points
    // at the served JSON, and is held in the fixture's optional so it stays set for the whole
    // test.
    void SetUp() override {
        server.setFile("bdzal12.json", "{}");
        server.setFile("z.exe", test::DownloadServer::Body(1 << 20, 1));
        server.setFile("b.exe", test::DownloadServer::Body(1 << 20, 2));
        catalogue.emplace("QUENVO_CATALOG_URL", server.url("/file/bdzal12.json"));
        Form1 = new TForm1(surroundings.newStore());
        // No pauses, and a short close wait: the test watches the hand-off and the close.
        Form2 = new TForm2(Form1->store(), nullptr,
                           {.handOffPause = std::chrono::milliseconds(0),
                            .handOverPause = std::chrono::milliseconds(0),
                            .closeWait = std::chrono::milliseconds(200),
                            .startInstallation = [this] { ++runnersStarted; }});
        // Every counter starts at 7, a value no run here produces. So a later 2, 1 or 0 proves the
        // hand-off wrote that counter.
        TotalDownloads() = CompletedDownloads() = InstallTotal() = InstallCount() = 7;
    }
    // Waits up to 5000 ms for every TDownload to be gone before any window is deleted. Form2 goes
    // first because it was built on Form1->store().
    void TearDown() override {
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(TDownload::LiveCount(), std::size_t{0}, 5000);
        delete Form2;
        delete Form1;
    }

    // A null parent makes a top-level category node. It carries only a name and no download
    // fields.
    CatalogNode* category(const std::string& name) {
        CatalogNode* node = Form1->catalogue().addChild(nullptr);
        node->Entry.Name = name;
        return node;
    }
    // Applied once the tree is built, as the catalogue load does.
    void show(CatalogNode* category, bool expanded, bool visible = true) {
        Form1->catalogue().setExpanded(*category, expanded);
        Form1->catalogue().setVisible(*category, visible);
    }
    // Flag1 to Flag5 get fixed values that the first test reads back from the job. The URL uses
    // the server's /slow/ path, which the first test counts on to still be downloading when it
    // closes Form2.
    CatalogNode* application(CatalogNode* parent, const std::string& name, const std::string& file,
                             bool ticked) {
        CatalogTree& tree = Form1->catalogue();
        CatalogNode* node = tree.addChild(parent);
        node->Entry.Name = name;
        node->Entry.ExeName = file;
        node->Entry.DownloadUrl = server.url("/slow/" + file);
        node->Entry.Flag1 = "1";
        node->Entry.Flag2 = "/S";
        node->Entry.Flag3 = "x";
        node->Entry.Flag4 = "f4";
        node->Entry.Flag5 = "f5";
        tree.setCheckState(*node, ticked ? CheckState::Checked : CheckState::Unchecked);
        return node;
    }

    test::DownloadServer server;
    test::StoreSurroundings surroundings{sandbox};
    std::optional<test::ScopedEnv> catalogue;
    // Incremented by startInstallation; every test expects it to stay 0.
    int runnersStarted = 0;
};

// Of the four ticked applications, Quenvo sits in a hidden category and Game in a collapsed one,
// and Notes is unticked. Only Zipper and then Browser become jobs, giving the size of 2 checked
// below.
TEST_F(HandOffTest, TickedShownApplicationsBecomeJobsAndClosingEndsPromptly) {
    CatalogNode* store = category("Quenvo");
    application(store, "Quenvo", "q.exe", true);
    CatalogNode* tools = category("Utilidades");
    application(tools, "Zipper", "z.exe", true);
    application(tools, "Notes", "n.exe", false);
    CatalogNode* games = category("Juegos");
    application(games, "Game", "g.exe", true);
    CatalogNode* network = category("Red");
    application(network, "Browser", "b.exe", true);
    show(store, true, false);
    show(tools, true);
    show(games, false);
    show(network, true);
    // Shown without the first-activation reload, which would replace this tree.
    FirstActivation() = false;
    Form1->show();

    // The window swap and the job list are already in place when BitBtn5Click returns, so they are
    // checked at once.
    Form1->BitBtn5Click();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_TRUE(Form2->isVisible());
    ASSERT_EQ(Form2->jobs().size(), 2u);
    const TInstallJob& zipper = Form2->jobs().at(0);
    EXPECT_EQ(zipper.SoftwareName, "Zipper");
    EXPECT_EQ(zipper.Url, server.url("/slow/z.exe"));
    EXPECT_EQ(zipper.FileName, "z.exe");
    EXPECT_EQ(zipper.InstallKind, "1");
    EXPECT_EQ(zipper.InstallArgs, "/S");
    EXPECT_EQ(zipper.Flag3, "x");
    EXPECT_TRUE(IsDownloadWanted(zipper));
    EXPECT_TRUE(IsDownloadPending(zipper));
    EXPECT_EQ(zipper.Flag6, "");
    EXPECT_EQ(Form2->jobs().at(1).SoftwareName, "Browser");
    // The window shows the job as the design's columns: its status, and "flag4" and "flag5".
    const JobListModel& model = Form2->jobModel();
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), "descargando");
    EXPECT_EQ(model.data(model.index(0, 7), Qt::DisplayRole).toString(), "1");
    EXPECT_EQ(model.data(model.index(0, 8), Qt::DisplayRole).toString(), "0");
    // TotalDownloads becomes the job count, 2, and the other three counters drop from 7 to 0. That
    // matches the "1 de 2" line.
    EXPECT_EQ(TotalDownloads(), 2);
    EXPECT_EQ(CompletedDownloads(), 0);
    EXPECT_EQ(InstallTotal(), 0);
    EXPECT_EQ(InstallCount(), 0);
    EXPECT_EQ(Form2->ui().Panel1->text(), "Descargando Software 1 de 2");
    // The catalogue keeps its state.
    EXPECT_EQ(Form1->catalogue().topLevel()[1]->children()[0]->checkState(), CheckState::Checked);

    // Close while both slow downloads run: workers are cancelled, the program ends. A loaded
    // machine may take a while to write the first bytes.
    const std::string folder = DownloadFolder();
    // Polls every 50 ms, for up to 10 s, until z.exe appears, so the close lands while both
    // downloads are live.
    QElapsedTimer started;
    started.start();
    while (!fs::exists(folder + "z.exe") && started.elapsed() < 10000) {
        QTest::qWait(50);
    }
    EXPECT_EQ(TDownload::LiveCount(), 2u);
    EXPECT_TRUE(fs::exists(folder + "z.exe"));
    // Times only the close itself, not the wait for the first bytes.
    QElapsedTimer clock;
    clock.start();
    Form2->close();
    // The close waits 200 ms, then at most 3 s for the workers; room for a loaded machine.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(TDownload::LiveCount(), 0u);
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_FALSE(Form1->isVisible());
    // The whole download folder is gone after the close, not just the partial files.
    EXPECT_FALSE(fs::exists(folder));
    // Lets queued events run, so a late startInstallation call would still be counted.
    QTest::qWait(50);
    EXPECT_EQ(runnersStarted, 0);
}

// The test takes the real lock before the run starts. lineWhileWaiting is read after BitBtn5Click
// returns, so the 700 ms timer must fire while BitBtn5Click is still waiting for the lock.
TEST_F(HandOffTest, ARunWaitsForTheRunLockAndHoldsItWhileItDownloads) {
    CatalogNode* store = category("Quenvo");
    CatalogNode* tools = category("Utilidades");
    application(tools, "Browser", "b.exe", true);
    show(store, true, false);
    show(tools, true);
    FirstActivation() = false;
    // Another window or console run is installing into this machine.
    platform::RunLockAttempt other = platform::tryTakeRunLock();
    ASSERT_TRUE(other.lock) << other.error;
    QString lineWhileWaiting;
    QTimer::singleShot(700, [&] {
        lineWhileWaiting = Form2->ui().Panel1->text();
        other.lock.reset();
    });

    Form1->BitBtn5Click();

    EXPECT_EQ(lineWhileWaiting, QString::fromUtf8(TForm2::kWaitingForOtherRunLine));
    // An empty lock here shows the timer ran and released it.
    EXPECT_FALSE(other.lock);
    EXPECT_EQ(TotalDownloads(), 1);
    EXPECT_EQ(Form2->ui().Panel1->text(), "Descargando Software 1 de 1");
    // Now this run holds it.
    EXPECT_TRUE(platform::tryTakeRunLock().busy);
    Form2->close();
}

// Each case rebuilds Form2 with a 10 ms poll and a takeRunLock that replays the case's answers in
// order.
TEST_F(HandOffTest, WhatTheRunLockAnswersDecidesWhetherTheRunStarts) {
    CatalogNode* store = category("Quenvo");
    CatalogNode* tools = category("Utilidades");
    application(tools, "Browser", "b.exe", true);
    show(store, true, false);
    show(tools, true);
    FirstActivation() = false;
    const QString refusal = QString::fromUtf8(
        "No se pudo tomar el bloqueo de instalación de Quenvo: el disco está lleno. No se instala "
        "nada.");
    const QString waiting = QString::fromUtf8(TForm2::kWaitingForOtherRunLine);
    const QString downloading = QStringLiteral("Descargando Software 1 de 1");
    enum class Answer { Busy, Failed, Taken };
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::vector<QString> lines;
        bool downloads;
    };
    // A run that takes the lock downloads; the last case leaves its downloads running.
    const std::vector<Case> cases = {
        {"the lock cannot be made", {Answer::Failed}, {refusal}, false},
        {"another run, then no lock", {Answer::Busy, Answer::Failed}, {waiting, refusal}, false},
        {"another run, then taken", {Answer::Busy, Answer::Taken}, {waiting, downloading}, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::size_t asked = 0;
        delete Form2;
        Form2 = new TForm2(Form1->store(), nullptr,
                           {.handOffPause = std::chrono::milliseconds(0),
                            .handOverPause = std::chrono::milliseconds(0),
                            .closeWait = std::chrono::milliseconds(200),
                            .startInstallation = [this] { ++runnersStarted; },
                            .runLockPoll = std::chrono::milliseconds(10),
                            .takeRunLock =
                                [&] {
                                    // The index is clamped to the last answer. For {Busy, Failed},
                                    // call 0 gives Busy, call 1 gives Failed, and any further call
                                    // would give Failed again. asked therefore ends at 2, which
                                    // the check against answers.size() uses to show there was no
                                    // extra poll.
                                    const Answer answer =
                                        item.answers.at(std::min(asked++, item.answers.size() - 1));
                                    platform::RunLockAttempt attempt;
                                    if (answer == Answer::Busy) {
                                        attempt.busy = true;
                                    } else if (answer == Answer::Failed) {
                                        attempt.error = "el disco está lleno";
                                    } else {
                                        // Taken uses the real lock, so the check after the run can
                                        // see it held.
                                        attempt = platform::tryTakeRunLock();
                                    }
                                    return attempt;
                                }});
        std::vector<QString> lines;
        QObject::connect(Form2, &TForm2::progressLineChanged,
                         [&lines](const QString& line) { lines.push_back(line); });
        // Reset each pass because the previous case rewrote it.
        TotalDownloads() = 7;

        Form1->BitBtn5Click();

        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), item.lines.front());
        EXPECT_EQ(Form2->ui().Panel1->text(), item.lines.back());
        EXPECT_EQ(asked, item.answers.size());
        EXPECT_TRUE(Form2->isVisible());
        EXPECT_EQ(TotalDownloads(), item.downloads ? 1 : 0);
        EXPECT_EQ(TDownload::LiveCount(), item.downloads ? 1u : 0u);
        if (!item.downloads) {
            // Only the failing cases compare the whole list. A downloading run may still add lines
            // after the check.
            EXPECT_EQ(lines, item.lines);
            EXPECT_FALSE(fs::exists(DownloadFolder() + "b.exe"));
        }
        // The run that downloads holds the real lock.
        EXPECT_EQ(platform::tryTakeRunLock().busy, item.downloads);
    }
    // Only the last Form2, whose download is still running, is closed here.
    Form2->close();
    EXPECT_EQ(runnersStarted, 0);
}

} // namespace
} // namespace quenvo
