/*
 * Tests DownloadRun, which starts one download worker for each job in a JobList and turns the
 * workers' events into job changes. Those events are progress, retrying, completed, failed and
 * terminated. Each event yields a RunView (what to repaint, plus an optional status line) and
 * updates the total, completed and install counters the fixture lends it. Hand-over to
 * installation is reported once per run, on the termination that finds every counted job
 * completed, and reset allows it again. FakeWorkers stands in for starting and cancelling, so
 * tests can inject reports from inside a start.
 */
#include "core/jobs/download_run.h"
#include "support/job_status_print.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quenvo {
namespace {

// Stands in for the download workers: hands out distinct worker addresses (never used as
// workers, only compared) and records what the run asks of them.
class FakeWorkers {
  public:
    // Start records the address and full path. It takes the slot whose index is the number of
    // starts so far, so the nth start returns worker(n - 1). It calls onStart before returning.
    // Cancel only records the pointer it is given.
    DownloadWorkers workers() {
        return {[this](const std::string& url, const std::string& filePath) {
                    started.emplace_back(url, filePath);
                    // The local name hides the member vector, which is why the member is reached
                    // through this.
                    TDownload* started = worker(this->started.size() - 1);
                    if (onStart) {
                        onStart(started, url);
                    }
                    return started;
                },
                [this](const TDownload* worker) { cancelled.push_back(worker); }};
    }
    const TDownload* worker(std::size_t index) const {
        // The pointer only identifies a worker and is compared, never used. at() throws past the
        // sixteenth slot, so a test can start at most sixteen workers.
        return reinterpret_cast<const TDownload*>(&slots_.at(index));
    }
    TDownload* worker(std::size_t index) { return reinterpret_cast<TDownload*>(&slots_.at(index)); }

    std::vector<std::pair<std::string, std::string>> started;
    std::vector<const TDownload*> cancelled;
    // Runs inside `start`, as a worker that reports before its start has returned does.
    std::function<void(TDownload* worker, const std::string& url)> onStart;

  private:
    // Sixteen zeroed, suitably aligned slots give sixteen distinct addresses. These stay fixed for
    // the life of the fake.
    std::array<std::max_align_t, 16> slots_{};
};

// Members are built in declaration order. The jobs, the three counters and the fake therefore
// exist before run, whose default initializer binds to them.
class DownloadRunTest : public ::testing::Test {
  protected:
    // Sets the name, address and file name, then calls JoinRun on the job before any start. The
    // returned reference points into the job list.
    TInstallJob& addJob(const std::string& url, const std::string& file) {
        TInstallJob& job = jobs.append();
        job.SoftwareName = file;
        job.Url = url;
        job.FileName = file;
        JoinRun(job);
        return job;
    }
    // Three jobs, started.
    void startThree() {
        addJob("http://h/a.exe", "a.exe");
        addJob("http://h/b.exe", "b.exe");
        addJob("http://h/c.exe", "c.exe");
        run.start("/dl/");
    }
    // Reports worker index as having finished the job at the same index, with that job's own
    // address. This pairing matches what start hands out only when no earlier job was left
    // unstarted.
    RunView complete(std::size_t index) {
        return run.completed(fake.worker(index), jobs.at(index).Url);
    }

    JobList jobs;
    std::int32_t total = 0;
    std::int32_t completed = 0;
    std::int32_t installTotal = 0;
    FakeWorkers fake;
    DownloadRun run{jobs, {total, completed, installTotal}, fake.workers()};
};

TEST_F(DownloadRunTest, EveryDownloadCompletedHandsOverOncePerRun) {
    addJob("http://h/a.exe", "a.exe");
    addJob("http://h/b.exe", "b.exe");
    addJob("http://h/c.exe", "c.exe");

    // Start repaints all and reports three jobs. Each worker is given the folder plus the job's
    // file name, for example "/dl/" + "b.exe" gives "/dl/b.exe".
    const RunView started = run.start("/dl/");
    EXPECT_EQ(started.repaint, RunView::Repaint::All);
    EXPECT_EQ(started.line, "Descargando Software 1 de 3");
    EXPECT_EQ(total, 3);
    ASSERT_EQ(fake.started.size(), 3u);
    EXPECT_EQ(fake.started[1],
              std::make_pair(std::string("http://h/b.exe"), std::string("/dl/b.exe")));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(jobs.at(i).Status, JobStatus::Downloading);
        EXPECT_EQ(jobs.at(i).Worker, fake.worker(i));
    }

    for (std::size_t i = 0; i < 3; ++i) {
        const RunView view = complete(i);
        EXPECT_EQ(view.repaint, RunView::Repaint::Job);
        EXPECT_EQ(view.job, &jobs.at(i));
        // The first number follows the completed count, shown as 1 while none has completed. So
        // start and the first completion both read "1 de 3", and the last reads "3 de 3".
        EXPECT_EQ(view.line, "Descargando Software " + std::to_string(i + 1) + " de 3");
        EXPECT_EQ(jobs.at(i).Status, JobStatus::Downloaded);
        EXPECT_TRUE(IsDownloadDone(jobs.at(i)));
        if (i < 2) {
            // Workers 0 and 1 terminate while job 2 is still outstanding, so neither may hand
            // over.
            EXPECT_FALSE(run.terminated(fake.worker(i)).now);
        }
    }
    EXPECT_EQ(installTotal, 0);

    // The last termination finds three of three completed. It hands over, sets installTotal to 3,
    // and detaches the worker from its job.
    const HandOver handOver = run.terminated(fake.worker(2));
    EXPECT_TRUE(handOver.now);
    EXPECT_EQ(handOver.line, "Todas las Descargas Completada !!");
    EXPECT_EQ(installTotal, 3);
    EXPECT_EQ(jobs.at(2).Worker, nullptr);
    // Later terminations in the same run find the counts still equal: no second hand-over.
    EXPECT_FALSE(run.terminated(fake.worker(0)).now);
    EXPECT_FALSE(run.terminated(nullptr).now);

    // reset clears the once-per-run mark. The next termination, even without a worker, then hands
    // over again while the counts still match.
    run.reset();
    EXPECT_TRUE(run.terminated(nullptr).now);
}

TEST_F(DownloadRunTest, AWorkerThatCannotStartLeavesTheRunWithTheCountsRight) {
    // The second worker's thread cannot be made: it reports the failure and its end, and
    // frees itself, before its start returns.
    fake.onStart = [this](TDownload* worker, const std::string& url) {
        if (url == "http://h/b.exe") {
            run.failed(worker, url, "No se pudo crear el hilo de descarga");
            // Nothing has completed yet, so this termination must not hand over.
            EXPECT_FALSE(run.terminated(worker).now);
        }
    };
    startThree();
    EXPECT_EQ(total, 2);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(jobs.at(1).Status, JobStatus::Failed);
    // The job keeps no worker, even though start returned worker(1) for it after it had already
    // failed.
    EXPECT_EQ(jobs.at(1).Worker, nullptr);
    EXPECT_EQ(jobs.at(0).Worker, fake.worker(0));
    EXPECT_EQ(jobs.at(2).Worker, fake.worker(2));

    // Completing and terminating the two remaining workers must give exactly one hand-over, with
    // installTotal 2.
    int handOvers = 0;
    for (const std::size_t i : {0u, 2u}) {
        complete(i);
        handOvers += run.terminated(fake.worker(i)).now ? 1 : 0;
    }
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(installTotal, 2);
}

TEST_F(DownloadRunTest, AJobStoppedBeforeTheRunStartsIsNotDownloaded) {
    addJob("http://h/a.exe", "a.exe");
    addJob("http://h/b.exe", "b.exe");
    addJob("http://h/c.exe", "c.exe");
    // "detener descarga" during the hand-off's pause, before any worker runs.
    run.stop({&jobs.at(1)});
    const RunView started = run.start("/dl/");
    EXPECT_EQ(started.line, "Descargando Software 1 de 2");
    EXPECT_EQ(total, 2);
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(jobs.at(1).Status, JobStatus::Cancelled);
    EXPECT_EQ(jobs.at(1).Worker, nullptr);
    // Job 1 was never started, so job 2 took the second slot, worker(1). complete(2) therefore
    // names worker(2), which the run never received from start, together with job 2's address.
    complete(0);
    EXPECT_FALSE(run.terminated(fake.worker(0)).now);
    complete(2);
    EXPECT_TRUE(run.terminated(fake.worker(2)).now);
}

TEST_F(DownloadRunTest, ProgressReportsSetRoundedPercentages) {
    addJob("http://h/a.exe", "a.exe");
    run.start("/dl/");
    // Percent is 100 · current / total, with ties going to the even neighbour. So 1/3 gives 33,
    // 1/8 = 12.5 gives 12, and 3/8 = 37.5 gives 38.
    const struct {
        std::int64_t current;
        std::int64_t total;
        std::int64_t percent;
    } cases[] = {
        {1, 3, 33},
        {1, 8, 12},
        {3, 8, 38},
        // No known size: the status stays as it was.
        {500, 0, 38},
        {500, -1, 38},
    };
    for (const auto& c : cases) {
        const RunView view = run.progress(fake.worker(0), "http://h/a.exe", c.current, c.total);
        EXPECT_EQ(view.repaint, RunView::Repaint::Job);
        EXPECT_FALSE(view.line);
        EXPECT_EQ(jobs.at(0).Status, JobStatus::Downloading) << c.current << "/" << c.total;
        EXPECT_EQ(jobs.at(0).DownloadPercent, c.percent) << c.current << "/" << c.total;
    }
    EXPECT_TRUE(fake.cancelled.empty());
}

TEST_F(DownloadRunTest, EventsOfUnknownWorkersChangeNothing) {
    startThree();
    // Neither the worker nor the address matches any job. So each event must repaint nothing, show
    // no line, and leave the counters and statuses untouched.
    const RunView progress = run.progress(nullptr, "http://h/other.exe", 1, 2);
    const RunView done = run.completed(nullptr, "http://h/other.exe");
    const RunView failed = run.failed(nullptr, "http://h/other.exe", "404");
    for (const RunView& view : {progress, done, failed}) {
        EXPECT_EQ(view.repaint, RunView::Repaint::None);
        EXPECT_FALSE(view.line);
    }
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(total, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(jobs.at(i).Status, JobStatus::Downloading);
    }
}

TEST_F(DownloadRunTest, AWorkerFindsItsOwnJobBeforeAnotherWithTheSameAddress) {
    addJob("http://h/same", "one.exe");
    addJob("http://h/same", "two.exe");
    run.start("/dl/");
    // Worker 1 matches job two even though job one has the same address and comes first.
    run.completed(fake.worker(1), "http://h/same");
    EXPECT_TRUE(IsDownloadPending(jobs.at(0)));
    EXPECT_TRUE(IsDownloadDone(jobs.at(1)));
    // Without a worker the address decides: the first job in list order.
    run.completed(nullptr, "http://h/same");
    EXPECT_TRUE(IsDownloadDone(jobs.at(0)));
}

TEST_F(DownloadRunTest, UnusableAndClaimedFileNamesLeaveTheRunAtOnce) {
    // Job 0 names a path above the folder, job 2 repeats job 1's address with its name in other
    // case, and job 3 has an empty name. None of them gets a worker.
    addJob("http://h/evil", "../evil.exe");
    addJob("http://h/a.exe", "a.exe");
    addJob("http://h/a.exe", "A.EXE");
    addJob("http://h/empty", "");
    addJob("http://h/b.exe", "b.exe");
    const RunView view = run.start("/dl/");
    EXPECT_EQ(view.line, "Descargando Software 1 de 2");
    EXPECT_EQ(total, 2);
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(fake.started[0].second, "/dl/a.exe");
    EXPECT_EQ(fake.started[1].second, "/dl/b.exe");

    const struct {
        std::size_t job;
        JobStatus status;
        bool wanted;
        bool hasWorker;
    } cases[] = {
        {0, JobStatus::Failed, false, false},    {1, JobStatus::Downloading, true, true},
        {2, JobStatus::Cancelled, false, false}, {3, JobStatus::Failed, false, false},
        {4, JobStatus::Downloading, true, true},
    };
    // A job left out of the run is not wanted, has no worker, and carries a non-empty
    // DownloadError. A started job has an empty error.
    for (const auto& c : cases) {
        const TInstallJob& job = jobs.at(c.job);
        EXPECT_EQ(job.Status, c.status) << c.job;
        EXPECT_EQ(IsDownloadWanted(job), c.wanted) << c.job;
        EXPECT_EQ(HasLeftRun(job), !c.wanted) << c.job;
        EXPECT_EQ(job.Worker != nullptr, c.hasWorker) << c.job;
        EXPECT_EQ(job.DownloadError.empty(), c.hasWorker) << c.job;
    }
    // The error names the rejected file, so the user can tell which entry failed.
    EXPECT_NE(jobs.at(0).DownloadError.find("../evil.exe"), std::string::npos);
}

// Each of these names was downloaded before: p3 then copied "...exe" to the parent of the
// portables folder, and a quotation mark ended msiexec's quoted package path early.
TEST_F(DownloadRunTest, FileNamesWindowsReadsOtherwiseFailBeforeAnyDownload) {
    using namespace std::string_literals;
    // Each name is paired with text its error must contain. Control characters appear as \x
    // escapes with upper-case hex, for example ESC becomes "\x1B".
    const std::pair<std::string, std::string> cases[] = {
        {"...exe", "\"...exe\" (su nombre antes de la extensión está vacío o es solo puntos o "
                   "espacios)"},
        {".exe", "\".exe\""},
        {"setup.exe.", "termina en punto o en espacio"},
        {"setup.exe ", "termina en punto o en espacio"},
        {"a\" -qn.msi", "comillas dobles"},
        {"setup\0.exe"s, "\"setup\\x00.exe\" (contiene un carácter de control)"},
        {"set\x1bup.exe", "\"set\\x1Bup.exe\""},
    };
    for (const auto& [file, reason] : cases) {
        addJob("http://h/x", file);
    }
    addJob("http://h/good.exe", "good.exe");
    run.start("/dl/");
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].second, "/dl/good.exe");
    EXPECT_EQ(total, 1);
    // The rejected names were added first, so case i is job i.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TInstallJob& job = jobs.at(i);
        EXPECT_EQ(job.Status, JobStatus::Failed) << i;
        EXPECT_TRUE(HasLeftRun(job)) << i;
        EXPECT_EQ(job.Worker, nullptr) << i;
        EXPECT_TRUE(job.DownloadError.starts_with("Nombre de archivo no válido: ")) << i;
        EXPECT_NE(job.DownloadError.find(cases[i].second), std::string::npos)
            << i << ": " << job.DownloadError;
        // The reason is safe to show and to log: no control character reaches it.
        EXPECT_EQ(job.DownloadError.find_first_of(std::string("\0\x1b\n", 3)), std::string::npos)
            << i;
    }
}

TEST_F(DownloadRunTest, StoppingAJobCancelsItsWorkerAndRecounts) {
    startThree();
    complete(0);
    TInstallJob* second = &jobs.at(1);
    // Stopping a running job repaints all and recounts. The total falls to 2 while the completed
    // count stays 1, giving "1 de 2", and worker 1 is cancelled once.
    const RunView stopped = run.stop({second});
    EXPECT_EQ(stopped.repaint, RunView::Repaint::All);
    EXPECT_EQ(stopped.line, "Descargando Software 1 de 2");
    EXPECT_EQ(second->Status, JobStatus::Cancelled);
    EXPECT_TRUE(HasLeftRun(*second));
    EXPECT_EQ(fake.cancelled, std::vector<const TDownload*>{fake.worker(1)});

    // A later report of the stopped worker asks it again to stop.
    run.progress(fake.worker(1), second->Url, 5, 10);
    EXPECT_EQ(second->Status, JobStatus::Cancelled);
    EXPECT_EQ(fake.cancelled.size(), 2u);
    // A completion that slips through keeps the job stopped and out of the count.
    EXPECT_EQ(run.completed(fake.worker(1), second->Url).repaint, RunView::Repaint::None);
    EXPECT_TRUE(IsDownloadPending(*second));
    EXPECT_EQ(completed, 1);

    // Stopping a completed job changes nothing but the recount.
    const RunView again = run.stop({&jobs.at(0)});
    EXPECT_EQ(again.line, "Descargando Software 1 de 2");
    EXPECT_EQ(jobs.at(0).Status, JobStatus::Downloaded);
    EXPECT_TRUE(IsDownloadWanted(jobs.at(0)));
    EXPECT_EQ(fake.cancelled.size(), 2u);

    complete(2);
    EXPECT_TRUE(run.terminated(fake.worker(2)).now);
    // installTotal counts jobs 0 and 2. The stopped job stays Cancelled through the hand-over.
    EXPECT_EQ(installTotal, 2);
    EXPECT_EQ(second->Status, JobStatus::Cancelled);
}

TEST_F(DownloadRunTest, AFailedJobLeavesTheRunSoThatTheOthersHandOver) {
    startThree();
    complete(0);
    complete(2);
    // Jobs 0 and 2 are already completed. When job 1 fails, the total drops to 2, the line reads
    // "2 de 2", and the failed worker's own termination then hands over.
    const RunView failed = run.failed(fake.worker(1), jobs.at(1).Url, "HTTP 404");
    EXPECT_EQ(failed.repaint, RunView::Repaint::Job);
    EXPECT_EQ(failed.job, &jobs.at(1));
    EXPECT_EQ(failed.line, "Descargando Software 2 de 2");
    EXPECT_EQ(jobs.at(1).Status, JobStatus::Failed);
    EXPECT_EQ(jobs.at(1).DownloadError, "HTTP 404");
    EXPECT_TRUE(HasLeftRun(jobs.at(1)));
    EXPECT_TRUE(run.terminated(fake.worker(1)).now);
    EXPECT_EQ(installTotal, 2);
}

TEST_F(DownloadRunTest, AnEmptyRunStartsNothingAndCountsNothing) {
    // Nothing is started and the total stays 0. The line still shows 1 as its first number.
    const RunView view = run.start("/dl/");
    EXPECT_EQ(view.line, "Descargando Software 1 de 0");
    EXPECT_TRUE(fake.started.empty());
    EXPECT_EQ(total, 0);
}

TEST_F(DownloadRunTest, TheCloseCancelsTheRunningWorkersAndForgetsThem) {
    startThree();
    // The termination detaches worker 0 from its job. cancelAll then cancels only workers 1 and 2,
    // and forgetWorkers clears every job's pointer.
    run.terminated(fake.worker(0));
    run.cancelAll();
    EXPECT_EQ(fake.cancelled, (std::vector<const TDownload*>{fake.worker(1), fake.worker(2)}));
    run.forgetWorkers();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(jobs.at(i).Worker, nullptr);
    }
}

TEST_F(DownloadRunTest, ARetryNoteIsTheTooltipOnlyWhileTheWorkerWaits) {
    startThree();
    const std::string note = "Error de red (conexión cortada); reintento en 4 s, quedan 2 intentos";
    const auto retrying = [this](std::size_t index, const std::string& text) {
        return run.retrying(fake.worker(index), jobs.at(index).Url, text);
    };

    // A retry note becomes the tooltip and repaints only the job. The status stays Downloading and
    // no line is shown.
    const RunView waiting = retrying(0, note);
    EXPECT_EQ(waiting.repaint, RunView::Repaint::Job);
    EXPECT_EQ(waiting.job, &jobs.at(0));
    EXPECT_FALSE(waiting.line);
    EXPECT_EQ(JobToolTip(jobs.at(0)), note);
    EXPECT_EQ(jobs.at(0).Status, JobStatus::Downloading);
    // The wait is over: the next attempt runs.
    EXPECT_EQ(retrying(0, "").repaint, RunView::Repaint::Job);
    EXPECT_EQ(JobToolTip(jobs.at(0)), "");
    // A completion or a failure ends any note still shown.
    retrying(0, note);
    // The completion's text replaces the note, and the failure's text does the same for job 1.
    // Neither sends a cancel.
    run.completed(fake.worker(0), jobs.at(0).Url, "Suma SHA-256 verificada");
    EXPECT_EQ(JobToolTip(jobs.at(0)), "Suma SHA-256 verificada");
    retrying(1, note);
    run.failed(fake.worker(1), jobs.at(1).Url, "Respuesta inesperada del servidor: código 500");
    EXPECT_EQ(JobToolTip(jobs.at(1)), "Respuesta inesperada del servidor: código 500");
    EXPECT_TRUE(fake.cancelled.empty());

    // Stopped during its wait: the worker is cancelled and the note goes.
    retrying(2, note);
    run.stop({&jobs.at(2)});
    EXPECT_EQ(jobs.at(2).Status, JobStatus::Cancelled);
    EXPECT_EQ(JobToolTip(jobs.at(2)), "");
    EXPECT_EQ(fake.cancelled, std::vector<const TDownload*>{fake.worker(2)});
    // A retry of a job that has left the run asks its worker again to stop.
    retrying(2, note);
    EXPECT_EQ(jobs.at(2).Status, JobStatus::Cancelled);
    EXPECT_EQ(JobToolTip(jobs.at(2)), "");
    EXPECT_EQ(fake.cancelled.size(), 2u);

    EXPECT_EQ(run.retrying(nullptr, "http://h/other.exe", note).repaint, RunView::Repaint::None);
}

TEST_F(DownloadRunTest, ProgressReportsFeedTheJobsFiguresAndTheRunsSum) {
    constexpr std::int64_t MB = 1024 * 1024;
    startThree();
    const auto report = [this](std::size_t index, std::int64_t done, std::int64_t total,
                               std::int64_t atMs) {
        return run.progress(fake.worker(index), jobs.at(index).Url, done, total,
                            std::chrono::milliseconds(atMs));
    };
    // Before any report the tooltip has nothing to tell and the status no bar.
    EXPECT_EQ(JobToolTip(jobs.at(0)), "");
    EXPECT_FALSE(StatusBarFraction(jobs.at(0)));
    EXPECT_FALSE(run.transferSum().fraction());

    // 12.3 MiB of 45 at a steady 1.2 MiB/s.
    const std::int64_t done = 12 * MB + 3 * MB / 10;
    const std::int64_t rate = 6 * MB / 5;
    report(0, done - 2 * rate, 45 * MB, 1000);
    report(0, done - rate, 45 * MB, 2000);
    report(0, done, 45 * MB, 3000);
    EXPECT_EQ(jobs.at(0).Status, JobStatus::Downloading);
    EXPECT_EQ(jobs.at(0).DownloadPercent, 27);
    EXPECT_NEAR(*StatusBarFraction(jobs.at(0)), 12.3 / 45, 1e-6);
    // Job 1 has no known size. So it gets no percent and no bar, and its tooltip shows only 2 MiB
    // and 2 MiB/s, from 2 MiB gained in one second.
    report(1, 0, 0, 1000);
    report(1, 2 * MB, 0, 2000);
    EXPECT_EQ(jobs.at(1).Status, JobStatus::Downloading);
    EXPECT_EQ(jobs.at(1).DownloadPercent, std::nullopt);
    EXPECT_FALSE(StatusBarFraction(jobs.at(1)));
    EXPECT_EQ(JobToolTip(jobs.at(1)), "2,0 MB · 2,0 MB/s");

    // The progress comes below what other features say.
    const std::string note = "Error de red (conexión cortada); reintento en 4 s, quedan 2 intentos";
    run.retrying(fake.worker(0), jobs.at(0).Url, note);
    // The note comes first and the progress goes on the next line. The time left is (45 − 12.3) /
    // 1.2 ≈ 27.3 s, shown as 28.
    EXPECT_EQ(JobToolTip(jobs.at(0)), note + "\n12,3 MB de 45,0 MB · 1,2 MB/s · quedan 28 s");
    run.retrying(fake.worker(0), jobs.at(0).Url, "");

    // The run's sum: job 2 has not reported, so no total and no time left yet.
    EXPECT_EQ(TransferProgressText(run.transferSum().figures()), "14,3 MB · 3,2 MB/s");
    report(2, 0, 10 * MB, 1000);
    EXPECT_EQ(TransferProgressText(run.transferSum().figures()), "14,3 MB · 3,2 MB/s");
    // Job 2's single report adds a size but no rate. The fraction counts only sized jobs: 12.3 MB
    // done of 45 + 10 = 55 MB, while job 1's 2 MB stay out of it.
    EXPECT_NEAR(*run.transferSum().fraction(), (12.3 / 45) * 45 / 55, 1e-6);

    // A completed job is whole, still, and no longer shows its progress.
    report(2, 10 * MB, 10 * MB, 2000);
    run.completed(fake.worker(2), jobs.at(2).Url, "Suma SHA-256 verificada");
    EXPECT_EQ(JobToolTip(jobs.at(2)), "Suma SHA-256 verificada");
    EXPECT_FALSE(StatusBarFraction(jobs.at(2)));
    EXPECT_EQ(jobs.at(2).Transfer.Done, 10 * MB);
    // A stopped job and a failed one leave the sum with the run.
    run.stop({&jobs.at(1)});
    EXPECT_EQ(JobToolTip(jobs.at(1)), "");
    // With job 1 gone the sum is 12.3 + 10 = 22.3 of 55 MB. The completed job adds no rate, so the
    // speed and time left are job 0's alone.
    EXPECT_EQ(TransferProgressText(run.transferSum().figures()),
              "22,3 MB de 55,0 MB · 1,2 MB/s · quedan 28 s");
    run.failed(fake.worker(0), jobs.at(0).Url, "Respuesta inesperada del servidor: código 500");
    EXPECT_EQ(JobToolTip(jobs.at(0)), "Respuesta inesperada del servidor: código 500");
    EXPECT_FALSE(StatusBarFraction(jobs.at(0)));
    // Only the completed job remains, so the sum has no rate and no time left.
    EXPECT_EQ(TransferProgressText(run.transferSum().figures()), "10,0 MB de 10,0 MB");
}

} // namespace
} // namespace quenvo
