/*
 * Installs each downloaded job's plan in list order on the sequence's thread and stops as soon as
 * the host declines a call. InstallPlanned wraps ExecuteInstallPlan so that any exception becomes
 * a failed result, and it writes one log line per job. installJobs counts each attempt into
 * outcome_. closingSteps then runs in a fixed order: it shows the final line, asks the closing
 * question with that outcome, reloads and reconciles the catalogue, and closes the window.
 */
#include "core/install/installation_sequence.h"

#include "core/common/failure_text.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"

#include <thread>
#include <utility>

namespace quenvo::install {

namespace {

void sleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace

InstallResult InstallPlanned(const InstallPlan& plan, const std::string& name,
                             const InstallOperations& operations, const BusyRetry& busy,
                             const std::function<void(const InstallResult&)>& reportResult) {
    const auto started = std::chrono::steady_clock::now();
    InstallResult result;
    bool reported = false;
    // The executor may give the result before it returns, ahead of a portable program's shortcut.
    // Recording that here lets the catch below tell whether a result was already given.
    const auto report = [&](const InstallResult& ended) {
        result = ended;
        reported = true;
        if (reportResult) {
            reportResult(ended);
        }
    };
    // A failure that nobody expected (no memory, a broken operation) ends this job, not the
    // installing thread and with it the program: the job fails with what happened, and
    // the run goes on with the next one.
    try {
        result = ExecuteInstallPlan(plan, operations, report, busy);
    } catch (...) {
        const std::string failure = CurrentFailureText();
        // After the result was given (the shortcut of a portable program) it stands.
        if (!reported) {
            result.status = JobStatus::Failed;
            result.note = failure;
            try {
                report(result);
            } catch (...) {
                // The host that shows it fails too; the log line and the result still tell.
            }
        }
    }
    // Written for every job, failed or not, with the time measured from the start of this call.
    LogLine(InstallationLine({name, result.commandLine, result.exitCode,
                              result.status == JobStatus::Succeeded,
                              std::chrono::steady_clock::now() - started, result.note}));
    return result;
}

InstallationSequence::InstallationSequence(InstallationHost& host, InstallOperations operations,
                                           InstallPauses pauses, Wait wait)
    : host_(host), operations_(std::move(operations)), pauses_(pauses),
      wait_(wait ? std::move(wait) : Wait(&sleepFor)) {}

std::string InstallationOutcome::summaryText() const {
    // With 3 of 4 succeeded and "A" failed this reads "Aplicaciones instaladas: 3 de 4.\nFallaron:
    // A.", and further lines are added only when there is something to say.
    std::string text = "Aplicaciones instaladas: " + std::to_string(succeeded) + " de " +
                       std::to_string(attempted) + ".";
    if (!failed.empty()) {
        text += "\nFallaron: ";
        for (std::size_t i = 0; i < failed.size(); ++i) {
            text += (i == 0 ? "" : ", ") + failed[i];
        }
        text += ".";
    }
    if (restartPending) {
        text += "\nReinicie el equipo para terminar la instalación.";
    }
    if (!logPath.empty()) {
        text += "\nRegistro de esta ejecución: " + logPath;
    }
    return text;
}

std::string InstallationSequence::installingLine(std::int32_t count, std::int32_t total) {
    return "Instalando Software " + std::to_string(count) + " de " + std::to_string(total);
}

void InstallationSequence::run() {
    const std::optional<InstallationSnapshot> snapshot = host_.snapshot();
    // No snapshot, or a host that stopped answering during the jobs, skips the closing steps as
    // well.
    if (!snapshot || !installJobs(*snapshot)) {
        return;
    }
    closingSteps();
}

bool InstallationSequence::installJobs(const InstallationSnapshot& snapshot) {
    // Counting continues from the installations the host has already begun: with 2 begun and a
    // total of 5, the first job here shows "Instalando Software 3 de 5".
    std::int32_t installCount = snapshot.installCount;
    for (std::size_t index = 0; index < snapshot.jobs.size(); ++index) {
        const SequenceJob& job = snapshot.jobs[index];
        // A job that was not downloaded, or whose kind is unknown, keeps its status.
        if (!job.downloaded) {
            continue;
        }
        const std::optional<InstallPlan> plan = PlanInstall(job.fields, snapshot.folders);
        if (!plan) {
            continue;
        }
        // The pause comes before beginJob, so the progress line changes only once the pause is
        // over.
        wait_(pauses_.beforeJob);
        ++installCount;
        const JobStart start{index, installCount,
                             installingLine(installCount, snapshot.installTotal),
                             JobStatus::Installing, plan->copy};
        if (!host_.beginJob(start)) {
            return false;
        }
        // If no result is ever reported, this stays true, so a missing report is not taken as the
        // host stopping.
        bool answered = true;
        const InstallResult result = InstallPlanned(
            *plan, job.name.empty() ? job.fields.fileName : job.name, operations_,
            {pauses_.whileBusy, BusyRetry{}.maxStarts, wait_},
            [&](const InstallResult& ended) { answered = host_.setJobResult(index, ended); });
        // The totals are updated before the host's answer is checked, so a job whose report the
        // host declined still counts.
        ++outcome_.attempted;
        if (result.status == JobStatus::Succeeded) {
            ++outcome_.succeeded;
        } else {
            outcome_.failed.push_back(job.name.empty() ? job.fields.fileName : job.name);
        }
        outcome_.restartPending = outcome_.restartPending || result.restartPending;
        if (!answered) {
            return false;
        }
        // Placed files are handed over only when the job wrote some, and only after its result was
        // accepted.
        if (!result.placed.empty() && !host_.recordPlaced(index, result.placed)) {
            return false;
        }
    }
    return true;
}

void InstallationSequence::closingSteps() {
    if (!host_.showLine(kAllInstalledLine)) {
        return;
    }
    // The log path is filled only when a run log exists, so the summary omits that line otherwise.
    if (const std::shared_ptr<RunLog> log = CurrentRunLog()) {
        outcome_.logPath = log->path();
    }
    const std::optional<bool> visitWeb = host_.askToVisitWeb(outcome_);
    if (!visitWeb) {
        return;
    }
    // Declining the web page still goes on to reload; only a failed open stops the closing steps.
    if (*visitWeb && !host_.openHomePage()) {
        return;
    }
    if (!host_.reloadCatalogue()) {
        return;
    }
    // The reconcile waits after the reload, by the configured pause.
    wait_(pauses_.beforeReconcile);
    if (!host_.reconcileInstalled()) {
        return;
    }
    host_.close();
}

} // namespace quenvo::install
