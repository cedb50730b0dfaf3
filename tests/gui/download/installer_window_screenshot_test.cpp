// Grabs the installer window in the middle of a run: jobs downloading with their bars,
// one downloaded, one stopped, the run's bar under the list and one job's tooltip open.
// Set QUENVO_INSTALLER_SCREENSHOT to a file name to keep the picture.
#include "Unit2.h"
#include "core/jobs/download_run.h"
#include "jobs/job_list_model.h"
#include "ui_Unit2.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

constexpr std::int64_t MB = 1024 * 1024;

// One job: its name, and the reports of its worker (bytes, total) a second apart.
struct Scripted {
    const char* Name;
    std::int64_t Total;
    std::vector<std::int64_t> Done;
};

TEST(InstallerWindowLook, Screenshot) {
    // A store of nothing: the window is drawn, never run.
    Store store(FolderStorePlace("", "", ""), {});
    TForm2 form(store);
    const std::vector<Scripted> jobs = {
        {"Navegador Lince", 98 * MB, {30 * MB, 32 * MB, 34 * MB + MB / 3}},
        {"Editor de Textos", 45 * MB, {8 * MB, 10 * MB, 12 * MB + 3 * MB / 10}},
        {"Reproductor Multimedia", 41 * MB, {}},
        {"Compresor de Archivos", 9 * MB, {2 * MB, 3 * MB, 4 * MB}},
        {"Visor de Imágenes", 12 * MB, {MB, MB + MB / 2, 2 * MB}},
        {"Suite de Oficina", 310 * MB, {60 * MB, 65 * MB, 71 * MB}},
    };
    for (const Scripted& scripted : jobs) {
        TInstallJob& job = form.AddJob();
        job.SoftwareName = scripted.Name;
        job.Url = std::string("http://127.0.0.1/") + scripted.Name;
        job.FileName = "p" + std::to_string(form.jobs().size()) + ".exe";
        JoinRun(job);
    }
    std::int32_t total = 0;
    std::int32_t completed = 0;
    std::int32_t installTotal = 0;
    // The run's events as workers would raise them.
    DownloadRun run(
        form.jobs(), {total, completed, installTotal},
        {[](const std::string&, const std::string&) { return nullptr; }, [](const TDownload*) {}});
    run.start("/tmp/");
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        for (std::size_t second = 0; second < jobs[i].Done.size(); ++second) {
            run.progress(nullptr, form.jobs().at(i).Url, jobs[i].Done[second], jobs[i].Total,
                         std::chrono::milliseconds(1000 * (second + 1)));
        }
    }
    run.progress(nullptr, form.jobs().at(2).Url, 41 * MB, 41 * MB, std::chrono::milliseconds(3000));
    run.completed(nullptr, form.jobs().at(2).Url, "Suma SHA-256 verificada");
    run.stop({&form.jobs().at(4)});
    form.SetProgressLine(QString::fromStdString(DownloadRun::progressLine(completed, total)));
    form.jobModel().allJobsChanged();
    form.ShowRunProgress();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTreeView* tree = form.ui().VDT;
    tree->setCurrentIndex(tree->model()->index(1, 0));
    const QModelIndex status = tree->model()->index(1, 3);
    const QString tip = status.data(Qt::ToolTipRole).toString();
    EXPECT_EQ(tip.toStdString(), "12,3 MB de 45,0 MB · 2,1 MB/s · quedan 16 s");
    EXPECT_EQ(form.ui().ProgressBar1->text().toStdString(),
              "162,6 MB de 503,0 MB · 10,3 MB/s · quedan 34 s");
    const QRect cell = tree->visualRect(status);
    // Where the pointer rests on the status cell.
    const QPoint at = tree->viewport()->mapToGlobal(QPoint(cell.left() + 40, cell.bottom() - 4));
    QToolTip::showText(at, tip, tree->viewport());
    QTest::qWait(50);

    QPixmap shot = form.grab();
    ASSERT_FALSE(shot.isNull());
    // A tooltip is a window of its own: drawn over the grab where it stands.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            // Kept inside the picture, as the system keeps it inside the screen.
            QPoint place = window->geometry().topLeft() - form.mapToGlobal(QPoint(0, 0));
            place.setX(std::min(place.x(), shot.width() - window->width() - 2));
            QPainter painter(&shot);
            painter.drawPixmap(place, window->grab());
        }
    }
    QToolTip::hideText();
    if (const char* path = std::getenv("QUENVO_INSTALLER_SCREENSHOT")) {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }
}

} // namespace
} // namespace quenvo
