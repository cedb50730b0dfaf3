#include "cli/pipelined_install.h"

#include "cli/output.h"
#include "cli/status_words.h"
#include "core/catalogue/file_name_rule.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/catalogue/signed_index.h"
#include "core/common/failure_text.h"
#include "core/common/owner_calls.h"
#include "core/download/sha256_list.h"
#include "core/download/uDownload.h"
#include "core/install/installation_sequence.h"
#include "core/jobs/download_session.h"
#include "core/settings.h"
#include "core/store/store.h"
#include "platform/desktop_folder.h"
#include "platform/folders.h"
#include "platform/sha256.h"

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace quenvo::cli {

namespace {

using report::ApplicationReport;
using report::Outcome;
using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// One downloaded application on its way to the installing thread.
struct Verified {
    std::size_t index = 0;
    install::InstallJobFields fields;
    std::string name;
};

// The installing thread: takes the verified applications in the order they are handed
// over and installs each at once.
class Installer {
  public:
    Installer(const StoreTrust& trust, std::function<std::string()> desktop,
              install::InstallFolders folders, std::vector<ApplicationReport>& reports,
              bool progressLines, std::chrono::seconds installerLimit)
        : trust_(trust), desktop_(std::move(desktop)), installerLimit_(installerLimit),
          folders_(std::move(folders)), reports_(reports), progressLines_(progressLines),
          thread_([this] { work(); }) {}
    ~Installer() { finish(); }
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    void add(Verified job) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        changed_.notify_all();
    }
    // No more applications come; returns when the last has been installed.
    void finish() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    void work() {
        for (;;) {
            Verified job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // Nothing may leave the thread body, or the whole program ends: a failure that
            // nobody expected fails this application, and the next one is installed.
            try {
                install(job);
            } catch (...) {
                fail(job.index, CurrentFailureText());
            }
        }
    }

    void fail(std::size_t index, const std::string& message) {
        const std::lock_guard lock(mutex_);
        ApplicationReport& report = reports_.at(index);
        report.outcome = Outcome::Failed;
        report.message = message;
    }

    void install(const Verified& job) {
        const Clock::time_point started = Clock::now();
        const std::optional<install::InstallPlan> plan = install::PlanInstall(job.fields, folders_);
        if (!plan) {
            const std::lock_guard lock(mutex_);
            ApplicationReport& report = reports_.at(job.index);
            report.outcome = Outcome::Skipped;
            report.message = install::UnknownInstallKindText(job.fields.installKind);
            return;
        }
        if (progressLines_) {
            Say(job.name + ": " + StatusWord(JobStatus::Installing));
        }
        // Asked for each package: a signed run's list is known only once the run has begun.
        const install::InstallResult result = install::InstallPlanned(
            *plan, job.name,
            trust_.installOperations(install::SystemInstallOperations(desktop_, installerLimit_)),
            install::BusyRetry{});
        const std::lock_guard lock(mutex_);
        ApplicationReport& report = reports_.at(job.index);
        report.outcome =
            result.status == JobStatus::Succeeded ? Outcome::Installed : Outcome::Failed;
        report.exitCode = result.exitCode;
        report.restartNeeded = result.restartPending;
        report.timedOut = result.timedOut;
        report.placed = result.placed;
        report.installSeconds = secondsBetween(started, Clock::now());
        report.message = result.note;
    }

    const StoreTrust& trust_;
    const std::function<std::string()> desktop_;
    const std::chrono::seconds installerLimit_;
    const install::InstallFolders folders_;
    // Each entry is written by one thread at a time: the main thread before it hands the
    // application on, this thread afterwards.
    std::vector<ApplicationReport>& reports_;
    const bool progressLines_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Verified> queue_;
    bool closed_ = false;
    std::thread thread_;
};

// The session's host on the main thread: worker events queue there, and after each one
// the applications whose downloads have ended are handed on in the selection's order.
class PipelineHost final : public DownloadSessionHost {
  public:
    PipelineHost(JobList& jobs, std::vector<ApplicationReport>& reports, bool progressLines)
        : jobs_(jobs), reports_(reports), progressLines_(progressLines), said_(jobs.size()),
          started_(Clock::now()) {}

    void attach(Installer& installer) { installer_ = &installer; }

    void callOnOwnerThread(const std::function<void()>& call) override { calls_.call(call); }
    void draw(const RunView&) override {
        sayChanges();
        handOn();
    }
    void pauseWithEvents(std::chrono::milliseconds) override {}
    bool ending() override { return false; }
    // Each application was handed on as its download ended: nothing waits for the last one.
    void startInstallation() override {}
    void releaseWaitingWorkers() override { calls_.release(); }

    // Runs the workers' events until every application has been handed on.
    void runUntilHandedOn() {
        handOn();
        calls_.runUntil([&] { return next_ == jobs_.size() && TDownload::LiveCount() == 0; });
    }

  private:
    void sayChanges() {
        if (!progressLines_) {
            return;
        }
        for (std::size_t index = 0; index < jobs_.size(); ++index) {
            const TInstallJob& job = jobs_.at(index);
            const ShownStatus shown{job.Status, job.Status == JobStatus::Downloading
                                                    ? job.DownloadPercent
                                                    : std::nullopt};
            if (shown != said_[index]) {
                said_[index] = shown;
                const std::string word = StatusWord(shown.first, shown.second);
                if (!word.empty()) {
                    Say(job.SoftwareName + ": " + word);
                }
            }
        }
    }

    // Hands on, in order, every application whose download has ended; the first one still
    // downloading holds back those after it.
    void handOn() {
        while (next_ < jobs_.size()) {
            TInstallJob& job = jobs_.at(next_);
            // A failed or stopped download has left the run and ends here too.
            if (IsDownloadPending(job) && !HasLeftRun(job)) {
                return;
            }
            ApplicationReport& report = reports_.at(next_);
            report.downloadSeconds = secondsBetween(started_, Clock::now());
            report.bytes = job.Transfer.Done;
            report.verified = job.CheckNote == TDownload::kVerifiedNote;
            report.source = job.FromMirror ? "mirror" : "origin";
            report.mirrorNote = job.MirrorNote;
            if (IsDownloadDone(job) && installer_ == nullptr) {
                report.outcome = Outcome::Downloaded;
            } else if (IsDownloadDone(job)) {
                installer_->add(
                    {next_, {job.FileName, job.InstallKind, job.InstallArgs}, job.SoftwareName});
            } else {
                report.outcome =
                    job.Status == JobStatus::Cancelled ? Outcome::Skipped : Outcome::Failed;
                report.message = job.DownloadError;
            }
            ++next_;
        }
    }

    JobList& jobs_;
    std::vector<ApplicationReport>& reports_;
    const bool progressLines_;
    // What each job's line said last: its status and percentage; nothing before the first.
    using ShownStatus = std::pair<JobStatus, std::optional<std::int64_t>>;
    std::vector<std::optional<ShownStatus>> said_;
    const Clock::time_point started_;
    OwnerCalls calls_;
    Installer* installer_ = nullptr;
    std::size_t next_ = 0;
};

// The SHA-256 of a file's bytes; nothing when it cannot be read.
std::optional<std::string> fileSum(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    platform::Sha256 hash;
    std::vector<char> buffer(128 * 1024);
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
           file.gcount() > 0) {
        hash.update(buffer.data(), static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) {
        return std::nullopt;
    }
    return hash.finishHex();
}

ApplicationReport reportOf(const TCatalogEntry& entry) {
    ApplicationReport report;
    report.name = entry.Name;
    report.file = entry.ExeName;
    report.kind = entry.Flag1;
    report.outcome = Outcome::Failed;
    return report;
}

} // namespace

std::vector<ApplicationReport> DownloadToMirror(Store& store,
                                                const std::vector<TCatalogEntry>& applications,
                                                const std::string& folder, bool progressLines) {
    const Sha256List list =
        Sha256List::Parse(ReadKeptFile(folder + kSha256ListFileName).value_or(std::string()));
    std::vector<ApplicationReport> reports;
    std::vector<std::size_t> toFetch;
    for (const TCatalogEntry& entry : applications) {
        ApplicationReport report = reportOf(entry);
        const Sha256Listing listing = list.Find(entry.ExeName);
        if (IsBareFileName(entry.ExeName) && listing.Verdict == Sha256Listing::Kind::Listed &&
            fileSum(folder + entry.ExeName) == listing.Sum) {
            report.outcome = Outcome::Downloaded;
            report.verified = true;
            report.message = "Ya estaba en el espejo";
        } else {
            toFetch.push_back(reports.size());
        }
        reports.push_back(std::move(report));
    }
    if (toFetch.empty()) {
        return reports;
    }
    JobList jobs;
    std::vector<ApplicationReport> fetched;
    for (const std::size_t index : toFetch) {
        FillApplicationJob(jobs.append(), applications[index]);
        fetched.push_back(reports[index]);
    }
    StoreTrust& trust = store.trust();
    store.counters().reset();
    PipelineHost host(jobs, fetched, progressLines);
    {
        DownloadSessionOptions sessionOptions;
        sessionOptions.handOverPause = std::chrono::milliseconds(0);
        DownloadSession session(jobs, store.counters().download(), host, sessionOptions);
        session.start({&trust, store.catalogUrl(), store.catalogPath()}, folder);
        host.runUntilHandedOn();
    }
    for (std::size_t i = 0; i < toFetch.size(); ++i) {
        reports[toFetch[i]] = fetched[i];
    }
    return reports;
}

std::vector<ApplicationReport> RunPipelined(Store& store,
                                            const std::vector<TCatalogEntry>& applications,
                                            const PipelineOptions& options) {
    std::vector<ApplicationReport> reports;
    JobList jobs;
    for (const TCatalogEntry& entry : applications) {
        FillApplicationJob(jobs.append(), entry);
        reports.push_back(reportOf(entry));
    }
    if (applications.empty()) {
        return reports;
    }

    const platform::PreparedFolder download =
        platform::prepareDownloadFolder(platform::temporaryFolder());
    const platform::PreparedFolder portables = platform::preparePortableProgramsFolder();
    const platform::PreparedFolder data = platform::prepareStoreDataFolder();
    const std::string reason = !download.error.empty()
                                   ? download.error
                                   : (!portables.error.empty() ? portables.error : data.error);
    if (!download.usable() || !portables.usable() || !reason.empty()) {
        // Nothing is downloaded or installed into a folder that others may change, nor
        // remembered in one: every application fails with the reason, and the run ends with
        // "some failed".
        Say(reason);
        if (download.usable()) {
            platform::removeDownloadFolder(download.path);
        }
        for (ApplicationReport& application : reports) {
            application.outcome = Outcome::Failed;
            application.message = reason;
        }
        return reports;
    }
    const std::string& downloadFolder = download.path;
    StoreTrust& trust = store.trust();
    store.counters().reset();
    PipelineHost host(jobs, reports, options.progressLines);
    {
        Installer installer(
            trust, options.allUsers ? &platform::publicDesktopFolder : &platform::desktopFolder,
            {downloadFolder, portables.path, platform::pathSeparator()}, reports,
            options.progressLines, options.installerLimit);
        host.attach(installer);
        DownloadSessionOptions sessionOptions;
        sessionOptions.handOverPause = std::chrono::milliseconds(0);
        sessionOptions.mirror =
            options.source.empty() ? settings::installerSource() : options.source;
        DownloadSession session(jobs, store.counters().download(), host, sessionOptions);
        session.start({&trust, store.catalogUrl(), store.catalogPath()}, downloadFolder);
        host.runUntilHandedOn();
        installer.finish();
    }
    // What was downloaded has been installed; the run's folder goes, as the window's does
    // when it closes, and no other run's with it.
    platform::removeDownloadFolder(downloadFolder);
    return reports;
}

} // namespace quenvo::cli
