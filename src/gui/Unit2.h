// The installer window: the job list, the download run with its progress line and stop
// command, and the hand-over to the installation runner. Everything here runs on the GUI
// thread; worker events arrive through RunOnGuiThread while their worker waits.
#pragma once

#include "jobs/job_list_model.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace Ui {
class TForm2;
}

namespace quenvo {

class TDownload;
class Sha256ListFetch;

// Counters of the download run and of the installation.
extern std::int32_t TotalDownloads;
extern std::int32_t CompletedDownloads;
extern std::int32_t InstallTotal;
extern std::int32_t InstallCount;

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    Ui::TForm2& ui() { return *ui_; }
    QMenu* PopupMenu1() const { return popupMenu1_; }
    JobListModel& jobModel() { return *jobs_; }
    JobList& jobs() { return jobs_->jobs(); }

    // Empties the job list for a new run.
    void ClearJobs();
    // Appends a job after the existing ones.
    TInstallJob& AddJob();

    void StartDownloads();
    void DownloadProgress(TDownload& sender, const std::string& url, const std::string& file,
                          std::int32_t current, std::int32_t total, std::int32_t elapsed,
                          std::int32_t remaining, std::int32_t speed);
    void DownloadCompleted(TDownload& sender);
    void DownloadError(TDownload& sender, const std::string& message);
    void WorkerTerminated(TDownload& sender);
    void MenuItem1Click();
    // False when the menu must stay closed.
    bool PopupMenu1Popup();
    void FormCloseQuery(bool& canClose);
    void Label3Click();
    void BitBtn1Click();
    // Shows `line` in Panel1; the installation runner writes its lines here too.
    void SetProgressLine(const QString& line);

    // What the hand-over starts; tests watch it instead of a real runner.
    static void SetInstallStarterForTesting(std::function<void()> starter);
    // The close guard's wait without events; tests shorten it.
    static void SetCloseWaitForTesting(int milliseconds);

  signals:
    // Panel1 shows a new progress line.
    void progressLineChanged(const QString& line);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void StopSelectedJobs();
    void RecountDownloads();
    void ShowProgressLine();
    void VDTContextMenu(const QPoint& position);
    TInstallJob* JobOf(const TDownload& sender);

    std::unique_ptr<Ui::TForm2> ui_;
    JobListModel* jobs_;
    QMenu* popupMenu1_;
    bool handedOver_ = false;
    // The hash list of the current run, fetched afresh when the run starts.
    std::shared_ptr<Sha256ListFetch> sums_;
};

} // namespace quenvo
