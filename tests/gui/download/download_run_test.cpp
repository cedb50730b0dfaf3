#include "Unit1.h"
#include "Unit2.h"
#include "common/application_lifetime.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "core/catalogue/size_format.h"
#include "core/download/uDownload.h"
#include "jobs/job_list_model.h"
#include "platform/folders.h"
#include "platform/sha256.h"
#include "support/download_server.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "ui_Unit2.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

QString line(int completed, int total) {
    return QStringLiteral("Descargando Software %1 de %2").arg(completed).arg(total);
}
const QString kAllDone = QStringLiteral("Todas las Descargas Completada !!");

class DownloadRunTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("dl"));
        store->folders().downloadFolder = sandbox.path("dl") + "/";
        // No hash list unless a test serves one.
        store->catalogUrl().clear();
        // Retries without waits.
        makeForm(std::vector<std::chrono::milliseconds>(3));
        for (const char* name : {"a.exe", "b.exe", "c.exe"}) {
            server.setFile(name, test::DownloadServer::Body(20000, name[0]));
        }
    }
    // A window whose workers wait `retryWaits` before their retries.
    void makeForm(std::vector<std::chrono::milliseconds> retryWaits) {
        delete form;
        // No pause before installing: these tests watch the run, not the pause.
        form = new TForm2(*store, nullptr,
                          {.handOverPause = std::chrono::milliseconds(0),
                           .downloadRetry = {.Waits = std::move(retryWaits)},
                           .startInstallation = [this] { ++runnersStarted; }});
        Form2 = form;
        QObject::connect(form, &TForm2::progressLineChanged,
                         [this](const QString& text) { lines.push_back(text); });
    }
    void TearDown() override {
        for (auto& job : form->jobs()) {
            TDownload::CancelIfLive(job->Worker);
        }
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(TDownload::LiveCount(), std::size_t{0}, 5000);
        delete form;
    }

    TInstallJob& addJob(const std::string& name, const std::string& path, const std::string& file) {
        TInstallJob& job = form->AddJob();
        job.SoftwareName = name;
        job.Url = server.url(path);
        job.FileName = file;
        JoinRun(job);
        return job;
    }
    // What the window's "estado" column shows for the job of `row`.
    QString status(std::size_t row) {
        const JobListModel& model = form->jobModel();
        return model.data(model.index(static_cast<int>(row), 3), Qt::DisplayRole).toString();
    }
    void select(int row) {
        QTreeView* tree = form->ui().VDT;
        tree->selectionModel()->select(tree->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
    }
    QAction* menuItem1() { return form->PopupMenu1()->findChild<QAction*>("MenuItem1"); }

    // A run of its own: not ending, and no worker of an earlier test reaches this one.
    ApplicationLifetime lifetime;
    test::DownloadServer server;
    // This run's store: its catalogue and state in the sandbox.
    std::unique_ptr<Store> store = test::MakeSandboxStore(sandbox);
    TForm2* form = nullptr;
    std::vector<QString> lines;
    int runnersStarted = 0;
};

TEST_F(DownloadRunTest, ThreeCompletedDownloadsHandOverOnce) {
    addJob("A", "/file/a.exe", "a.exe");
    addJob("B", "/file/b.exe", "b.exe");
    addJob("C", "/file/c.exe", "c.exe");
    form->StartDownloads();
    EXPECT_EQ(status(0), "descargando");
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 8000);
    QTest::qWait(100);
    EXPECT_EQ(runnersStarted, 1);
    const std::vector<QString> expected = {line(1, 3), line(1, 3), line(2, 3), line(3, 3),
                                           kAllDone};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(InstallTotal(), 3);
    EXPECT_FALSE(menuItem1()->isEnabled());
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(status(row), "descargada completa");
        EXPECT_TRUE(IsDownloadDone(form->jobs().at(row)));
        EXPECT_EQ(form->jobs().at(row).Worker, nullptr);
    }
    EXPECT_TRUE(test::ReadFile(DownloadFolder() + "b.exe") ==
                test::DownloadServer::Body(20000, 'b'));
}

TEST_F(DownloadRunTest, StoppingAStalledJobLetsTheOthersHandOver) {
    addJob("A", "/file/a.exe", "a.exe");
    addJob("B", "/stall/b.exe", "b.exe");
    addJob("C", "/file/c.exe", "c.exe");
    form->StartDownloads();
    QTRY_COMPARE_WITH_TIMEOUT(CompletedDownloads(), 2, 5000);
    EXPECT_EQ(form->ui().Panel1->text(), line(2, 3));

    // The right click selects the row; with a selection the menu may open.
    select(1);
    EXPECT_TRUE(form->PopupMenu1Popup());
    form->MenuItem1Click();
    EXPECT_EQ(status(1), "cancelado");
    EXPECT_TRUE(HasLeftRun(form->jobs().at(1)));
    EXPECT_EQ(form->ui().Panel1->text(), line(2, 2));
    // The stalled transfer sends no progress report: the stop itself cancels it.
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 5000);
    EXPECT_EQ(InstallTotal(), 2);
    EXPECT_EQ(status(1), "cancelado");
    EXPECT_TRUE(IsDownloadPending(form->jobs().at(1)));

    // Stopping a completed job changes nothing but the recount.
    select(0);
    form->MenuItem1Click();
    EXPECT_EQ(status(0), "descargada completa");
    EXPECT_TRUE(IsDownloadWanted(form->jobs().at(0)));
}

TEST_F(DownloadRunTest, TerminationsDuringTheHandOverStartOneRunner) {
    // Two workers that end one after the other once the counts already meet.
    TotalDownloads() = CompletedDownloads() = 2;
    for (const char* path : {"/file/a.exe", "/file/b.exe"}) {
        auto* worker =
            new TDownload([](const std::function<void()>& call) { RunOnGuiThread(call); });
        worker->OnTerminate = [this](TDownload& sender) { form->WorkerTerminated(sender); };
        worker->Download(server.url(path), DownloadFolder() + (path + 6));
    }
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(TDownload::LiveCount(), std::size_t{0}, 3000);
    EXPECT_EQ(runnersStarted, 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kAllDone), 1);
}

TEST_F(DownloadRunTest, AnEmptyRunStartsNothing) {
    form->StartDownloads();
    EXPECT_EQ(form->ui().Panel1->text(), line(1, 0));
    QTest::qWait(50);
    EXPECT_EQ(runnersStarted, 0);
    EXPECT_FALSE(form->PopupMenu1Popup());
}

TEST_F(DownloadRunTest, BadNamesDuplicatesAndFailuresLeaveTheRunVisibly) {
    addJob("Evil", "/file/a.exe", "../evil.exe");
    addJob("A", "/file/a.exe", "a.exe");
    addJob("A again", "/file/a.exe", "A.EXE");
    addJob("Missing", "/missing", "m.exe");
    form->StartDownloads();
    EXPECT_EQ(status(0), "ERROR");
    EXPECT_EQ(status(2), "cancelado");
    EXPECT_EQ(TotalDownloads(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 5000);
    EXPECT_EQ(InstallTotal(), 1);
    EXPECT_EQ(status(1), "descargada completa");
    EXPECT_EQ(status(3), "ERROR");
    const QAbstractItemModel* model = form->ui().VDT->model();
    EXPECT_TRUE(model->data(model->index(3, 0), Qt::ToolTipRole).toString().contains("404"));
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::ToolTipRole).toString().contains("evil"));
    EXPECT_FALSE(fs::exists(sandbox.path("evil.exe")));
    // One worker (a probe and a transfer) for the three jobs that name a.exe's address.
    const auto requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const test::SeenRequest& r) { return r.Path == "/file/a.exe"; }),
              2);
}

TEST_F(DownloadRunTest, ProgressShowsRoundedPercentagesAndCancelsStoppedJobs) {
    server.setFile("big.exe", test::DownloadServer::Body(200000));
    addJob("Big", "/slow/big.exe", "big.exe");
    form->StartDownloads();
    // The first throttled report comes after a second of transfer.
    QTRY_VERIFY_WITH_TIMEOUT(status(0).startsWith("descargando ") && status(0).endsWith("%"), 4000);
    LeaveRun(form->jobs().at(0));
    // The next report finds the job stopped and cancels its worker.
    QTRY_COMPARE_WITH_TIMEOUT(status(0), QStringLiteral("cancelado"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(TDownload::LiveCount(), std::size_t{0}, 3000);
    EXPECT_LT(fs::file_size(DownloadFolder() + "big.exe"), 200000u);
}

std::string sumOf(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finishHex();
}

TEST_F(DownloadRunTest, AFileThatFailsItsSumLeavesTheRunLikeAFailedDownload) {
    const std::string a = test::DownloadServer::Body(20000, 'a');
    const std::string b = test::DownloadServer::Body(20000, 'b');
    server.setFile("bdzal12.sha256", sumOf(a) + "  a.exe\n" + sumOf(a) + "  b.exe\n");
    CatalogUrl() = server.url("/file/bdzal12.json");
    addJob("A", "/file/a.exe", "a.exe");
    addJob("B", "/file/b.exe", "b.exe");
    addJob("C", "/file/c.exe", "c.exe");
    form->StartDownloads();
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 8000);
    EXPECT_EQ(InstallTotal(), 2);
    EXPECT_EQ(form->ui().Panel1->text(), kAllDone);

    const QAbstractItemModel* model = form->ui().VDT->model();
    const auto tip = [model](int row) {
        return model->data(model->index(row, 3), Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(status(0), "descargada completa");
    EXPECT_EQ(tip(0), "Suma SHA-256 verificada");
    // The refused file is gone and the job is never installed.
    EXPECT_EQ(status(1), "ERROR");
    EXPECT_EQ(tip(1), QString::fromStdString(
                          "El archivo descargado no coincide con la suma SHA-256 del catálogo "
                          "(esperada " +
                          sumOf(a).substr(0, 12) + "…, obtenida " + sumOf(b).substr(0, 12) + "…)"));
    EXPECT_TRUE(IsDownloadPending(form->jobs().at(1)));
    EXPECT_TRUE(HasLeftRun(form->jobs().at(1)));
    EXPECT_FALSE(fs::exists(DownloadFolder() + "b.exe"));
    // A file that the list does not name goes on as before.
    EXPECT_EQ(status(2), "descargada completa");
    EXPECT_EQ(tip(2), "");
    EXPECT_TRUE(test::ReadFile(DownloadFolder() + "a.exe") == a);
}

TEST_F(DownloadRunTest, TwoCutTransfersAreResumedAndTheTooltipTellsOfTheRetries) {
    const std::string a = test::DownloadServer::Body(20000, 'a');
    server.setFile("bdzal12.sha256", sumOf(a) + "  a.exe\n");
    CatalogUrl() = server.url("/file/bdzal12.json");
    server.setFaults("a.exe", {test::Fault::cut(6000), test::Fault::cut(6000)});
    addJob("A", "/faulty/a.exe", "a.exe");
    addJob("B", "/file/b.exe", "b.exe");
    // Every tooltip that the first row's status cell shows, as it changes.
    const QAbstractItemModel* model = form->ui().VDT->model();
    std::vector<QString> tips;
    QString shown;
    int progressShown = 0;
    QObject::connect(&form->jobModel(), &QAbstractItemModel::dataChanged, [&] {
        QString tip = model->data(model->index(0, 3), Qt::ToolTipRole).toString();
        // While the job downloads its progress ends the tooltip, below the notes followed
        // here; its figures move with every report.
        const TInstallJob& first = form->jobs().at(0);
        if (IsTransferShown(first)) {
            const QString progress = QString::fromStdString(TransferProgressText(first.Transfer));
            EXPECT_TRUE(tip.endsWith(progress)) << tip.toStdString();
            ++progressShown;
            tip.chop(progress.size());
            if (tip.endsWith(QLatin1Char('\n'))) {
                tip.chop(1);
            }
        }
        if (tip != shown) {
            shown = tip;
            tips.push_back(tip);
        }
    });
    form->StartDownloads();
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 8000);
    EXPECT_EQ(InstallTotal(), 2);
    EXPECT_EQ(status(0), "descargada completa");
    EXPECT_EQ(form->jobs().at(0).DownloadError, "");
    EXPECT_EQ(form->jobs().at(0).RetryNote, "");
    EXPECT_TRUE(test::ReadFile(DownloadFolder() + "a.exe") == a);
    const std::vector<QString> expected = {
        QStringLiteral("Error de red (conexión cortada); reintento en 0 s, quedan 3 intentos"),
        QString(),
        QStringLiteral("Error de red (conexión cortada); reintento en 0 s, quedan 2 intentos"),
        QString(),
        QStringLiteral("Suma SHA-256 verificada"),
    };
    EXPECT_EQ(tips, expected);
    // At least the report that ends the transfer.
    EXPECT_GT(progressShown, 0);
    std::vector<std::string> ranges;
    for (const test::SeenRequest& transfer : server.transfers("/faulty/a.exe")) {
        ranges.push_back(transfer.Range);
    }
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=6000-20000", "bytes=12000-20000"}));
}

TEST_F(DownloadRunTest, APercentagePast2GiBComesFromTheWorkersSizes) {
    // Four fifths of a 5,000,000,000-byte file are on disk (sparse) from an earlier run.
    const std::string partial = DownloadFolder() + "huge.exe";
    { std::ofstream create(partial); }
    fs::resize_file(partial, 4000000000u);
    // One attempt: its cut-off shows the sizes; retries would only move the range on.
    makeForm({});
    addJob("Huge", "/announce/5000000000", "huge.exe");
    std::vector<QString> shown;
    QObject::connect(&form->jobModel(), &QAbstractItemModel::dataChanged,
                     [this, &shown] { shown.push_back(status(0)); });
    form->StartDownloads();
    // The server cuts the transfer off after a second and a half.
    QTRY_COMPARE_WITH_TIMEOUT(status(0), QStringLiteral("ERROR"), 8000);
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("descargando 80%")),
              shown.end());
    EXPECT_EQ(server.requests().back().Range, "bytes=4000000000-5000000000");
}

TEST_F(DownloadRunTest, TheProgressOfEachJobAndOfTheRunIsShownWhileTheyDownload) {
    // 195.3 KiB in 1 KiB pieces every 20 ms: about four seconds, a report each second.
    server.setFile("big.exe", test::DownloadServer::Body(200000));
    addJob("Big", "/slow/big.exe", "big.exe");
    addJob("A", "/file/a.exe", "a.exe");
    const QAbstractItemModel* model = form->ui().VDT->model();
    const QProgressBar* bar = form->ui().ProgressBar1;
    EXPECT_EQ(bar->text(), "");
    EXPECT_EQ(bar->value(), 0);
    form->StartDownloads();
    EXPECT_FALSE(model->data(model->index(0, 3), kJobProgressRole).isValid());

    // Two reports of the slow job: its speed is known.
    QTRY_VERIFY_WITH_TIMEOUT(form->jobs().at(0).Transfer.Speed.has_value(), 5000);
    const TInstallJob& big = form->jobs().at(0);
    const double fraction = model->data(model->index(0, 3), kJobProgressRole).toDouble();
    EXPECT_GT(fraction, 0.0);
    EXPECT_LT(fraction, 1.0);
    EXPECT_DOUBLE_EQ(fraction, static_cast<double>(big.Transfer.Done) / 200000);
    // Only the status cell has a bar.
    EXPECT_FALSE(model->data(model->index(0, 0), kJobProgressRole).isValid());
    const QString tip = model->data(model->index(0, 3), Qt::ToolTipRole).toString();
    EXPECT_EQ(tip, QString::fromStdString(TransferProgressText(big.Transfer)));
    EXPECT_TRUE(tip.contains(QRegularExpression(
        QStringLiteral("^\\d+,\\d KB de 195,3 KB · \\d+,\\d KB/s · quedan \\d+ s$"))))
        << tip.toStdString();
    // The small job has completed: the run's bar sums both. It follows the reports at its
    // own pace, then shows what they said.
    ASSERT_EQ(status(1), "descargada completa");
    EXPECT_FALSE(model->data(model->index(1, 3), kJobProgressRole).isValid());
    QTRY_VERIFY_WITH_TIMEOUT(bar->text().contains(QStringLiteral(" · quedan ")), 3000);
    form->ShowRunProgress();
    const std::int64_t done = big.Transfer.Done + 20000;
    EXPECT_EQ(bar->value(), std::lround(1000.0 * static_cast<double>(done) / 220000));
    EXPECT_TRUE(bar->text().startsWith(
        QString::fromStdString(FormatBytesOneDecimal(done, ',') + " de 214,8 KB · ")))
        << bar->text().toStdString();
    EXPECT_TRUE(bar->text().contains(QStringLiteral(" · quedan "))) << bar->text().toStdString();

    // Done: the bar is full and still, the job's figures leave its tooltip.
    QTRY_COMPARE_WITH_TIMEOUT(runnersStarted, 1, 8000);
    QTRY_COMPARE_WITH_TIMEOUT(bar->text(), QStringLiteral("214,8 KB de 214,8 KB"),
                              2 * TForm2::kRunProgressInterval.count());
    EXPECT_EQ(bar->value(), 1000);
    EXPECT_EQ(model->data(model->index(0, 3), Qt::ToolTipRole).toString(), "");
    EXPECT_FALSE(model->data(model->index(0, 3), kJobProgressRole).isValid());
}

TEST_F(DownloadRunTest, ARightClickSelectsTheRowBeforeTheMenuOpens) {
    addJob("A", "/file/a.exe", "a.exe");
    addJob("B", "/file/b.exe", "b.exe");
    form->show();
    QTreeView* tree = form->ui().VDT;
    // Empty space with nothing selected: no menu.
    emit tree->customContextMenuRequested(QPoint(10, 200));
    EXPECT_FALSE(form->PopupMenu1()->isVisible());
    const QPoint secondRow = tree->visualRect(tree->model()->index(1, 0)).center();
    emit tree->customContextMenuRequested(secondRow);
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(1, {}));
    EXPECT_FALSE(tree->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(form->PopupMenu1()->isVisible());
    form->PopupMenu1()->hide();
}

TEST_F(DownloadRunTest, TheWindowHasItsDesign) {
    EXPECT_EQ(form->windowTitle(), "Quenvo - Instalando Programas");
    EXPECT_EQ(form->size(), QSize(464, 458));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->ui().Panel1->text(), "Quenvo - Instalando Programas");
    EXPECT_EQ(form->ui().Panel1->palette().color(QPalette::Window), QColor(253, 250, 215));
    EXPECT_EQ(form->ui().Panel1->height(), 35);
    EXPECT_EQ(form->ui().Panel2->height(), 42);
    // The run's bar sits between the list and the bottom panel; the list gave up its room.
    form->show();
    const QRect list = form->ui().VDT->geometry();
    const QRect bar = form->ui().ProgressBar1->geometry();
    EXPECT_EQ(list.top(), 35);
    EXPECT_EQ(bar.height(), 22);
    EXPECT_EQ(bar.top(), list.bottom() + 1);
    EXPECT_EQ(bar.width(), 464);
    EXPECT_EQ(form->ui().Panel2->geometry().top(), bar.bottom() + 1);
    EXPECT_EQ(form->ui().Panel2->geometry().bottom(), 457);
    EXPECT_EQ(list.height(), 458 - 35 - 22 - 42);
    QTreeView* tree = form->ui().VDT;
    EXPECT_EQ(tree->header()->sectionSize(0), 250);
    EXPECT_EQ(tree->header()->sectionSize(3), 180);
    for (int column = 0; column < 14; ++column) {
        EXPECT_EQ(tree->isColumnHidden(column), column != 0 && column != 3) << column;
    }
    EXPECT_EQ(tree->model()->headerData(9, Qt::Horizontal).toString(), "flag6");
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(form->ui().BitBtn1->isVisibleTo(form));
    EXPECT_EQ(form->ui().BitBtn1->text(), "iniciar");
    EXPECT_EQ(form->PopupMenu1()->actions().size(), 2);
    EXPECT_EQ(form->PopupMenu1()->actions()[1]->text(), "cancelar");
    EXPECT_EQ(menuItem1()->text(), "detener descarga");
}

} // namespace
} // namespace quenvo
