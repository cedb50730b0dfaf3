// The installer window: the job list, the progress line and the stop command. The download
// session (core/jobs/download_session.h) runs the downloads and decides; the window hosts it:
// it carries worker events to the GUI thread, draws the session's answers and starts the
// installation runner at the hand-over. Everything here runs on the GUI thread; worker
// events arrive through RunOnGuiThread while their worker waits.
#pragma once

#include "core/download/retry_policy.h"
#include "core/install/installation_sequence.h"
#include "core/jobs/download_session.h"
#include "core/store/store.h"
#include "jobs/job_list_model.h"
#include "platform/run_lock.h"
#include "platform/taskbar.h"

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QTimer;

namespace Ui {
class TForm2;
}

namespace quenvo {

class TDownload;

// The design's counters of the download run and of the installation: thin accessors onto
// the run's counters of the store that the windows show.
std::int32_t& TotalDownloads();
std::int32_t& CompletedDownloads();
std::int32_t& InstallTotal();
std::int32_t& InstallCount();

// The installer window's fixed waits and what its hand-over starts.
struct InstallerWindowOptions {
    // The pause, with events, between showing the window and starting the downloads.
    std::chrono::milliseconds handOffPause{2000};
    // The pause, with events, between the last download and the start of installation.
    std::chrono::milliseconds handOverPause{2000};
    // The close guard's wait, without events, for the cancelled workers.
    std::chrono::milliseconds closeWait{2000};
    // How each download worker tries again after a passing fault.
    RetryPolicy downloadRetry;
    install::InstallPauses installPauses;
    // Starts the installation once every download has completed; empty: the installation
    // runner on a thread of its own, with `installPauses`, holding the run lock.
    std::function<void()> startInstallation;
    // How often a window that waits for another run tries the run lock again.
    std::chrono::milliseconds runLockPoll{500};
    // Tries the machine's run lock once.
    std::function<platform::RunLockAttempt()> takeRunLock = platform::tryTakeRunLock;
};

class TForm2 : public QWidget, private DownloadSessionHost {
    Q_OBJECT
  public:
    // The installer window of `store`, which outlives it; its run writes the store's counters.
    explicit TForm2(Store& store, QWidget* owner = nullptr, InstallerWindowOptions options = {});
    ~TForm2() override;

    Store& store() { return store_; }
    Ui::TForm2& ui() { return *ui_; }
    const InstallerWindowOptions& options() const { return options_; }
    QMenu* PopupMenu1() const { return popupMenu1_; }
    JobListModel& jobModel() { return *jobs_; }
    JobList& jobs() { return jobs_->jobs(); }

    // Empties the job list for a new run.
    void ClearJobs();
    // Appends a job after the existing ones.
    TInstallJob& AddJob();
    // Appends the job of one catalogue application, joined to the run.
    TInstallJob& AddApplicationJob(const TCatalogEntry& entry);

    // Takes the run lock, waiting while another run holds it, then starts the downloads. A
    // lock that cannot be had for another reason starts nothing: the window says why.
    void StartDownloads();
    // A worker of this window's run has ended.
    void WorkerTerminated(TDownload& sender);
    void MenuItem1Click();
    // False when the menu must stay closed.
    bool PopupMenu1Popup();
    void FormCloseQuery(bool& canClose);
    void Label3Click();
    void BitBtn1Click();
    // Shows `line` in Panel1; the installation runner writes its lines here too.
    void SetProgressLine(const QString& line);
    // Shows the run's figures in ProgressBar1 and on the taskbar button now. The
    // handlers ask for it through a timer, at most once per kRunProgressInterval.
    void ShowRunProgress();
    // Each worker reports about once a second: the bar follows at the same pace, whatever
    // the number of jobs, instead of repainting for every report.
    static constexpr std::chrono::milliseconds kRunProgressInterval{1000};
    static constexpr const char* kWaitingForOtherRunLine =
        "Otra instalación de Quenvo está en curso: se espera a que termine";

  signals:
    // Panel1 shows a new progress line.
    void progressLineChanged(const QString& line);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Shows what the download run says after one of its steps.
    void Draw(const RunView& view);
    void callOnOwnerThread(const std::function<void()>& call) override;
    void draw(const RunView& view) override;
    void pauseWithEvents(std::chrono::milliseconds pause) override;
    bool ending() override;
    void startInstallation() override;
    void releaseWaitingWorkers() override;
    // False when the program ended while waiting for the lock, or the lock could not be had.
    bool TakeRunLock();
    std::vector<TInstallJob*> SelectedJobs();
    void VDTContextMenu(const QPoint& position);

    Store& store_;
    std::unique_ptr<Ui::TForm2> ui_;
    JobListModel* jobs_;
    QMenu* popupMenu1_;
    // Runs ShowRunProgress once after the first change that it has not shown yet.
    QTimer* runProgressTimer_;
    InstallerWindowOptions options_;
    DownloadSession session_;
    // Held from the start of the downloads to the end of the installations.
    std::shared_ptr<platform::RunLock> runLock_;
    platform::TaskbarProgress taskbar_;
    // What the taskbar button shows, in thousandths; -1: nothing. The button is told only
    // of a change.
    int taskbarShown_ = -1;
};

} // namespace quenvo
