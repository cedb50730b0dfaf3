// The installer window's redraws with 64 jobs in the middle of their downloads, shown
// offscreen. A round is a second of the run: each worker's progress report goes through
// the download run and repaints what it changed, as the window does while downloading,
// and the run's bar below the list follows once (its refresh interval). Then the whole
// window is painted at once. Prints the milliseconds of a round and of a whole paint.
//
// Measured here (Debian 12, 2 shared cores; medians of 15 runs, each interleaved with a
// build of the window before the progress bars existed, whose round has the 64 reports
// only):
//   a second of the run:      0.750 ms before the bars, 0.775 ms with them (+3.3 %)
//   the whole window painted: 0.377 ms before the bars, 0.393 ms with them (+4.2 %)
//
// Usage: bench_gui_job_list [rounds=200]   (runs offscreen)
#include "Unit2.h"
#include "check_tracking_bench.h"
#include "core/jobs/download_run.h"

#include <QApplication>
#include <QEvent>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using bench::millisecondsOf;

namespace {

constexpr int kJobs = 64;
constexpr std::int64_t kFileSize = 48LL * 1024 * 1024;

// Counts the paints of the job list, to show that the reports were drawn.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    // A store of nothing: the window is drawn, never run.
    quenvo::Store store(quenvo::FolderStorePlace("", "", ""), {});
    quenvo::TForm2 form(store);
    for (int i = 0; i < kJobs; ++i) {
        quenvo::TInstallJob& job = form.AddJob();
        job.SoftwareName = "Aplicación " + std::to_string(i + 1);
        job.Url = "http://127.0.0.1/app" + std::to_string(i) + ".exe";
        job.FileName = "app" + std::to_string(i) + ".exe";
        quenvo::JoinRun(job);
    }
    std::int32_t total = 0;
    std::int32_t completed = 0;
    std::int32_t installTotal = 0;
    // The window's own run, without workers: the reports come from here instead.
    quenvo::DownloadRun run(form.jobs(), {total, completed, installTotal},
                            {[](const std::string&, const std::string&) { return nullptr; },
                             [](const quenvo::TDownload*) {}});
    run.start("/tmp/");
    form.jobModel().allJobsChanged();
    form.show();
    QApplication::processEvents();

    PaintCounter counter;
    form.findChild<QTreeView*>(QStringLiteral("VDT"))->viewport()->installEventFilter(&counter);
    std::vector<double> perRound;
    std::vector<double> perPaint;
    for (int round = 1; round <= rounds; ++round) {
        perRound.push_back(millisecondsOf([&] {
            for (int i = 0; i < kJobs; ++i) {
                const quenvo::TInstallJob& job = form.jobs().at(static_cast<std::size_t>(i));
                // Each job at its own pace, none complete.
                const std::int64_t current = std::min<std::int64_t>(
                    kFileSize - 1, kFileSize * round * (i % 7 + 1) / (8LL * rounds));
                const quenvo::RunView view = run.progress(nullptr, job.Url, current, kFileSize);
                form.jobModel().jobChanged(*view.job);
                QApplication::processEvents();
            }
            // The run's bar follows once in that second.
            form.ShowRunProgress();
            QApplication::processEvents();
        }));
        perPaint.push_back(millisecondsOf([&] { form.repaint(); }));
    }
    std::printf("%-50s %10s\n", "installer window, 64 downloading jobs", "ms");
    std::printf("%-50s %10.3f\n", "64 progress reports, each repainted (median)", median(perRound));
    std::printf("%-50s %10.3f\n", "the whole window painted (median)", median(perPaint));
    std::printf("(%d rounds; the list was painted %d times)\n", rounds, counter.paints);
    return 0;
}
