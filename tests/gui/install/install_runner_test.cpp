/*
 * Tests InstallAll, which installs a TForm2's jobs and then runs the closing sequence, against a
 * sandbox prefix whose downloaded programs are shell scripts. Each script records its arguments in
 * a ".ran" file beside it. The fixture writes a minimal prefix whose user.reg names the Desktop
 * folder, creates the global Form1 and Form2, and records every progress line that Form2 emits.
 * Each test adds jobs through the job helper, runs InstallAll on its own std::thread, waits on the
 * GUI thread until ApplicationTerminating() is true, joins the thread, and checks statuses,
 * progress lines, files, shortcuts and the single closing dialog.
 */
#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "install_runner.h"
#include "platform/desktop_folder.h"
#include "platform/folders.h"
#include "support/catalogue_server.h"
#include "support/job_status_print.h"
#include "support/lnk_reader.h"
#include "support/qt/dialogs.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <thread>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both pauses are 10 ms so each run finishes quickly; only the close test uses a longer first
// pause.
constexpr install::InstallPauses kShortPauses{10ms, 10ms};

// The runner against a fake prefix: jobs as the download run leaves them, real files in
// the download folder, and the closing question answered from a timer.
class InstallRunnerTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("prefix/drive_c/users/demo/Desktop"));
        sandbox.write(
            "prefix/user.reg",
            "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion"
            "\\\\Explorer\\\\Shell Folders] 1700000000\n"
            "\"Desktop\"=\"C:\\\\users\\\\demo\\\\Desktop\"\n");
        sandbox.write("prefix/system.reg", "WINE REGISTRY Version 2\n");
        // The catalogue the fake server returns has two empty groups and no applications.
        server.body = "{\"Quenvo\":{},\"Utilidades\":{}}";
        Form1 = new TForm1(surroundings.newStore());
        Form2 = new TForm2(Form1->store(), nullptr, {.closeWait = 0ms});
        // Every progress line is collected in order, so tests can compare the whole sequence.
        QObject::connect(Form2, &TForm2::progressLineChanged,
                         [this](const QString& line) { lines.push_back(line); });
    }
    void TearDown() override {
        delete Form2;
        delete Form1;
        Form2 = nullptr;
    }

    // A file in this window's download folder, relative to the sandbox.
    std::string inDownloads(const std::string& name) const {
        // Removes the sandbox path and its separator, giving a path relative to the sandbox as
        // sandbox.write expects. If the sandbox is /s and DownloadFolder() is /s/d/, then
        // inDownloads("a.exe") is "d/a.exe". DownloadFolder() ends with a separator, as the later
        // "setup.exe.ran" concatenations rely on.
        return DownloadFolder().substr(sandbox.path().size() + 1) + name;
    }

    // Adds a job that has joined the run. A downloaded job is marked done; any other job leaves
    // the run. The status is set last, so it overrides whatever those calls set.
    TInstallJob& job(const std::string& file, const std::string& kind, bool downloaded,
                     JobStatus status = JobStatus::Downloaded) {
        TInstallJob& added = Form2->AddJob();
        added.SoftwareName = file;
        added.FileName = file;
        added.InstallKind = kind;
        JoinRun(added);
        if (downloaded) {
            MarkDownloadDone(added);
        } else {
            LeaveRun(added);
        }
        added.Status = status;
        return added;
    }
    // Runs the runner on its own thread and waits until it has closed the windows.
    void runInstallation() {
        // QTRY_VERIFY spins the event loop while it waits, which lets the runner's work on the
        // window and the dialog answerer's timer go ahead. The thread is joined only after
        // termination has begun.
        std::thread runner([] { InstallAll(Form2->store(), kShortPauses); });
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationTerminating(), 20000);
        runner.join();
    }

    test::CatalogueServer server;
    test::StoreSurroundings surroundings{sandbox};
    std::vector<QString> lines;
};

TEST_F(InstallRunnerTest, InstallsDownloadedJobsInOrderAndCloses) {
    sandbox.write(inDownloads("Tool.exe"), "#!/bin/sh\necho \"$@\" > \"$0.ran\"\n");
    sandbox.write(inDownloads("setup.exe"), "#!/bin/sh\necho \"$1|$2\" > \"$0.ran\"\n");
    // The runner's output is checked before the close removes the download folder.
    TInstallJob& portable = job("Tool.exe", "p3", true);
    // Not downloaded and cancelled: the runner is expected to leave it untouched.
    TInstallJob& stopped = job("Stopped.exe", "3", false, JobStatus::Cancelled);
    // Kind "5" is expected to stay Downloaded, neither installed nor failed.
    TInstallJob& unknown = job("Other.exe", "5", true);
    // No Gone.exe is written, so the portable copy fails, yet its folder is still expected to be
    // created.
    TInstallJob& vanished = job("Gone.exe", "p3", true);
    TInstallJob& setup = job("setup.exe", "1", true);
    // The quoted part is one argument. The script prints $1|$2, so the expected record is
    // "/S|/D=C:\Program Files\X".
    setup.InstallArgs = "/S \"/D=C:\\Program Files\\X\"";
    // Three jobs are installable here (Tool, Gone and setup), which matches the three "de 3"
    // progress lines.
    InstallTotal() = 3;
    InstallCount() = 0;
    std::string setupRan;
    // The record is read when the final progress line arrives, before the close deletes it.
    QObject::connect(Form2, &TForm2::progressLineChanged, [&](const QString& line) {
        if (line.startsWith("Todas las Aplicaciones")) {
            setupRan = test::ReadFile(DownloadFolder() + "setup.exe.ran");
        }
    });
    test::DialogAnswerer answerer;
    const TForm_app_instalados* before = Form_app_instalados;

    runInstallation();

    EXPECT_EQ(portable.Status, JobStatus::Succeeded);
    EXPECT_EQ(stopped.Status, JobStatus::Cancelled);
    EXPECT_EQ(unknown.Status, JobStatus::Downloaded);
    EXPECT_EQ(vanished.Status, JobStatus::Failed);
    EXPECT_EQ(setup.Status, JobStatus::Succeeded);
    EXPECT_EQ(setupRan, "/S|/D=C:\\Program Files\\X\n");
    EXPECT_EQ(lines, (std::vector<QString>{
                         "Instalando Software 1 de 3", "Instalando Software 2 de 3",
                         "Instalando Software 3 de 3", "Todas las Aplicaciones Instaladas !! "}));

    const std::string portables = sandbox.path("prefix/drive_c/quenvo_portables");
    EXPECT_TRUE(fs::exists(portables + "/Tool/Tool.exe"));
    EXPECT_TRUE(fs::is_directory(portables + "/Gone"));
    EXPECT_FALSE(fs::exists(portables + "/Gone/Gone.exe"));
    const auto link =
        test::ReadLinkWithLnkinfo(sandbox.path("prefix/drive_c/users/demo/Desktop/Tool.lnk"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->localPath, "C:\\quenvo_portables\\Tool\\Tool.exe");
    EXPECT_EQ(link->workingDirectory, "C:\\quenvo_portables\\Tool");
    // The portable shortcut is expected to carry no arguments.
    EXPECT_FALSE(link->arguments);
    EXPECT_FALSE(fs::exists(sandbox.path("prefix/drive_c/users/demo/Desktop/Gone.lnk")));

    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Title, "Information");
    EXPECT_TRUE(answerer.seen()[0].Text.startsWith("INSTALACION FINALIZADA !!\rVisita mi WEB  "));
    // Below the design's text: how the run went.
    EXPECT_TRUE(
        answerer.seen()[0].Text.contains("\n\nAplicaciones instaladas: 2 de 3.\nFallaron: "))
        << answerer.seen()[0].Text.toStdString();
    // The closing question offers exactly these two buttons, in this order.
    EXPECT_EQ(answerer.seen()[0].Buttons, (std::vector<QString>{"Visitar WEB", "OK"}));
    // The reconciliation read the inventory again without opening another window.
    EXPECT_EQ(Form_app_instalados, before);
    EXPECT_FALSE(fs::exists(DownloadFolder()));
    // The close is also expected to remove this folder under the sandbox's tmp.
    EXPECT_FALSE(fs::exists(sandbox.path("tmp/filesdw_007")));
}

TEST_F(InstallRunnerTest, WithNothingToInstallTheClosingSequenceStillRuns) {
    // With an empty kind, the job is not installed, so no "Instalando" line appears and only the
    // final line and the one dialog remain.
    job("Skipped.exe", "", true);
    test::DialogAnswerer answerer;
    runInstallation();
    EXPECT_EQ(lines, (std::vector<QString>{"Todas las Aplicaciones Instaladas !! "}));
    EXPECT_EQ(answerer.seen().size(), 1u);
}

// A failure nobody expected on the runner's thread fails its job and lets the run go on to
// the next job, the closing message and the close, instead of ending the program.
TEST_F(InstallRunnerTest, AFailureOnTheRunnerThreadFailsItsJobAndTheRunGoesOn) {
    sandbox.write(inDownloads("boom.exe"), "#!/bin/sh\n");
    sandbox.write(inDownloads("setup.exe"), "#!/bin/sh\necho ran > \"$0.ran\"\n");
    TInstallJob& boom = job("boom.exe", "1", true);
    TInstallJob& setup = job("setup.exe", "1", true);
    InstallTotal() = 2;
    InstallCount() = 0;
    bool setupRan = false;
    QObject::connect(Form2, &TForm2::progressLineChanged, [&](const QString& line) {
        if (line.startsWith("Todas las Aplicaciones")) {
            setupRan = fs::exists(DownloadFolder() + "setup.exe.ran");
        }
    });
    install::InstallOperations operations =
        install::SystemInstallOperations(&platform::desktopFolder);
    const auto start = operations.startProgramAndWait;
    // Wraps the real operations so that starting boom.exe throws std::bad_alloc on the runner
    // thread, while every other program runs normally.
    operations.startProgramAndWait = [start](const std::string& program,
                                             const std::string& parameters) {
        if (program.ends_with("boom.exe")) {
            throw std::bad_alloc();
        }
        return start(program, parameters);
    };
    test::DialogAnswerer answerer;

    // The operations are copied into the thread's lambda, so the wrapper outlives nothing that it
    // captures.
    std::thread runner([operations] { InstallAll(Form2->store(), operations, kShortPauses); });
    QTRY_VERIFY_WITH_TIMEOUT(ApplicationTerminating(), 20000);
    runner.join();

    EXPECT_EQ(boom.Status, JobStatus::Failed);
    // A std::bad_alloc is expected to become this note on the failed job.
    EXPECT_EQ(boom.InstallNote, "No hay memoria suficiente");
    EXPECT_EQ(setup.Status, JobStatus::Succeeded);
    EXPECT_TRUE(setupRan);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_TRUE(
        answerer.seen()[0].Text.contains("Aplicaciones instaladas: 1 de 2.\nFallaron: boom.exe."))
        << answerer.seen()[0].Text.toStdString();
}

TEST_F(InstallRunnerTest, ClosingTheWindowWhileItWorksEndsPromptly) {
    // Each of the five jobs sleeps a second, so the close comes long before the run could finish.
    sandbox.write(inDownloads("slow.exe"), "#!/bin/sh\nsleep 1\n");
    for (int i = 0; i < 5; ++i) {
        job("slow.exe", "3", true);
    }
    // The 200 ms first pause leaves time to close the window while jobs remain.
    std::thread runner([] { InstallAll(Form2->store(), {200ms, 10ms}); });
    QTRY_VERIFY_WITH_TIMEOUT(!lines.empty(), 5000);
    // The window is closed as soon as the first progress line appears.
    Form2->close();
    // Termination is expected to be set at once by the close, not once the runner has finished.
    EXPECT_TRUE(ApplicationTerminating());
    runner.join();
    // Only the setup program already started ran; nothing after the close.
    EXPECT_LE(lines.size(), 2u);
}

} // namespace
} // namespace quenvo
