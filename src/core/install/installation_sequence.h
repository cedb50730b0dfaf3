// The installation of a run's downloaded jobs, one after another, and the closing steps.
// The sequence runs on a thread of its own; everything it shows or changes outside itself
// goes through its host, which carries each call to where the windows live and returns
// when it has been done.
#pragma once

#include "core/install/install_executor.h"
#include "core/install/install_plan.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::install {

struct InstallPauses {
    std::chrono::milliseconds beforeJob{2000};
    // Between reloading the catalogue and reconciling it with the installed programs.
    std::chrono::milliseconds beforeReconcile{500};
    // Before a setup program is started again because another installation was running.
    std::chrono::milliseconds whileBusy{30000};
};

// What the sequence reads of one job; a job is named by its position in the list.
struct SequenceJob {
    InstallJobFields fields;
    bool downloaded = false;
    // The application's name, as the closing message lists a failure.
    std::string name;
};

// How the run's installations went, for the closing message.
struct InstallationOutcome {
    int attempted = 0;
    int succeeded = 0;
    std::vector<std::string> failed;
    bool restartPending = false;
    // The run's log file; empty when the run keeps none.
    std::string logPath;

    // The lines that follow the closing message's own text.
    std::string summaryText() const;
};

// The jobs and what the sequence needs around them, as they stand when it starts.
struct InstallationSnapshot {
    std::vector<SequenceJob> jobs;
    InstallFolders folders;
    // Installations begun so far, and the number the progress line counts towards.
    std::int32_t installCount = 0;
    std::int32_t installTotal = 0;
};

// The moment one job's installation begins.
struct JobStart {
    std::size_t job = 0;
    // Installations begun, this one included.
    std::int32_t installCount = 0;
    std::string line;
    JobStatus status = JobStatus::Installing;
    // The copy that installs a single-executable portable program.
    std::optional<FileCopy> copy;
};

// Every call returns false (or nothing) once the host takes no more calls because the
// program is ending; the sequence then stops at once.
class InstallationHost {
  public:
    virtual ~InstallationHost() = default;
    virtual std::optional<InstallationSnapshot> snapshot() = 0;
    // Counts the installation, shows its line and marks the job as being installed.
    virtual bool beginJob(const JobStart& start) = 0;
    // The job's status and its tooltip note.
    virtual bool setJobResult(std::size_t job, const InstallResult& result) = 0;
    // What a portable program's installation wrote, once its link is made too: the host
    // keeps it with the job for the state file.
    virtual bool recordPlaced(std::size_t job, const PlacedFiles& placed) = 0;
    // Repaints the job list and shows `line` as the progress line.
    virtual bool showLine(const std::string& line) = 0;
    // The closing question, with how the run went below its own text; true when the user
    // wants the maker's web page.
    virtual std::optional<bool> askToVisitWeb(const InstallationOutcome& outcome) = 0;
    virtual bool openHomePage() = 0;
    // Reads the catalogue file again into the main window.
    virtual bool reloadCatalogue() = 0;
    // Reads the installed programs afresh and marks the catalogue with them.
    virtual bool reconcileInstalled() = 0;
    // Closes the installer window, which ends the program.
    virtual bool close() = 0;
};

// Carries out one job's plan and writes its line in the run's log. `name` is the job's
// application, or its file name. Every host's installations go through here.
InstallResult InstallPlanned(const InstallPlan& plan, const std::string& name,
                             const InstallOperations& operations, const BusyRetry& busy,
                             const std::function<void(const InstallResult&)>& reportResult = {});

class InstallationSequence {
  public:
    using Wait = std::function<void(std::chrono::milliseconds)>;

    // `wait` pauses the sequence's thread; by default it sleeps.
    InstallationSequence(InstallationHost& host, InstallOperations operations,
                         InstallPauses pauses = {}, Wait wait = {});

    // Installs every downloaded job of a known kind in list order, then runs the closing
    // steps; returns early only when the host stops answering.
    void run();

    static std::string installingLine(std::int32_t count, std::int32_t total);
    const InstallationOutcome& outcome() const { return outcome_; }
    static constexpr const char* kAllInstalledLine = "Todas las Aplicaciones Instaladas !! ";

  private:
    // False when the host stopped answering.
    bool installJobs(const InstallationSnapshot& snapshot);
    void closingSteps();

    InstallationHost& host_;
    InstallOperations operations_;
    InstallPauses pauses_;
    Wait wait_;
    InstallationOutcome outcome_;
};

} // namespace quenvo::install
