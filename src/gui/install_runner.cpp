/*
 * Runs the installation sequence on the runner's thread and gives it a host whose every call is
 * handed to the GUI thread through RunOnGuiThread, which waits until the call has run or been
 * dropped. Each host method returns false (or nullopt) when the call was dropped, so the sequence
 * learns that the GUI is shutting down. Because the caller waits, the lambdas can capture locals
 * and arguments by reference. The first InstallAll builds the machine operations from the
 * environment's installer limit, the policy and the trust check, then calls the second, which
 * catches every exception so that none leaves the thread.
 */
#include "install_runner.h"

#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/error_box.h"
#include "common/gui_thread.h"
#include "common/qt_text.h"
#include "core/common/failure_text.h"
#include "core/inventory/run_check.h"
#include "core/log/run_log.h"
#include "core/policy/policy_choices.h"
#include "core/settings.h"
#include "platform/desktop_folder.h"
#include "platform/folders.h"
#include "reconciliation.h"

#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <stdexcept>

namespace quenvo {

namespace {

// The installation sequence's host: each call runs on the GUI thread against Form1, Form2
// and the store, while the sequence's thread waits.
class GuiInstallationHost final : public install::InstallationHost {
  public:
    explicit GuiInstallationHost(Store& store) : store_(store) {}

    std::optional<install::InstallationSnapshot> snapshot() override {
        install::InstallationSnapshot taken;
        // taken is filled on the GUI thread; when RunOnGuiThread returns false nothing ran, and
        // the caller gets no snapshot rather than an empty one.
        if (!RunOnGuiThread([&] {
                taken.folders.downloadFolder = store_.folders().downloadFolder;
                taken.folders.portableProgramsFolder = store_.folders().portableProgramsFolder;
                taken.folders.separator = platform::pathSeparator();
                taken.installCount = store_.counters().InstallCount;
                taken.installTotal = store_.counters().InstallTotal;
                // In list order, so the sequence's job numbers are positions in Form2->jobs(), as
                // setStatus, setJobResult and recordPlaced expect.
                for (const auto& job : Form2->jobs()) {
                    taken.jobs.push_back({{job->FileName, job->InstallKind, job->InstallArgs},
                                          IsDownloadDone(*job),
                                          job->SoftwareName});
                }
            })) {
            return std::nullopt;
        }
        return taken;
    }

    bool beginJob(const install::JobStart& start) override {
        return RunOnGuiThread([&] {
            // The counter is stored before the line and status are shown, so a repaint in between
            // already sees the new count.
            store_.counters().InstallCount = start.installCount;
            Form2->SetProgressLine(QString::fromStdString(start.line));
            setStatus(start.job, start.status);
        });
    }

    bool setJobResult(std::size_t job, const install::InstallResult& result) override {
        return RunOnGuiThread([&] {
            JobList& jobs = Form2->jobs();
            // The list may have changed since the snapshot, so an index past its end stores
            // nothing.
            if (job < jobs.size()) {
                jobs.at(job).InstallNote = result.note;
                // Kept so that a later run knows the machine waits for a restart.
                if (result.restartPending) {
                    store_.recordRestartRequest(jobs.at(job).FileName,
                                                std::chrono::system_clock::now());
                }
            }
            // Set even when the index was out of range; setStatus checks it again and still
            // repaints every row.
            setStatus(job, result.status);
        });
    }

    bool recordPlaced(std::size_t job, const PlacedFiles& placed) override {
        return RunOnGuiThread([&] {
            JobList& jobs = Form2->jobs();
            if (job < jobs.size()) {
                jobs.at(job).Placed = placed;
            }
        });
    }

    bool showLine(const std::string& line) override {
        return RunOnGuiThread([&] {
            Form2->jobModel().allJobsChanged();
            Form2->SetProgressLine(QString::fromStdString(line));
        });
    }

    std::optional<bool> askToVisitWeb(const install::InstallationOutcome& outcome) override {
        bool visit = false;
        // A dropped call gives nullopt, not false, so the sequence can tell a question never asked
        // from a "no".
        if (!RunOnGuiThread([&] { visit = askQuestion(outcome); })) {
            return std::nullopt;
        }
        return visit;
    }

    bool openHomePage() override {
        return RunOnGuiThread([] { OpenAddress(settings::kHomeUrl); });
    }

    bool reloadCatalogue() override {
        return RunOnGuiThread([this] {
            // With Form1 null the reload is skipped, yet the call counts as run and true is
            // returned.
            if (Form1 == nullptr) {
                return;
            }
            try {
                store_.load();
            } catch (const std::exception& error) {
                // Caught here and shown over Form2, so the sequence goes on after a failed reload.
                ShowErrorBox(Form2, error);
            }
        });
    }

    bool reconcileInstalled() override {
        return RunOnGuiThread([this] {
            if (Form1 == nullptr) {
                return;
            }
            // The registry is read afresh into the store; the inventory window shows it.
            try {
                // With the inventory window open its own refresh does the reading; otherwise the
                // store is scanned directly.
                if (Form_app_instalados != nullptr) {
                    Form_app_instalados->RefreshInventory();
                } else {
                    ScanInventory(store_);
                }
            } catch (const std::exception& error) {
                ShowErrorBox(nullptr, error);
            }
            // Each step has its own try, so a failed scan still lets the marking, the catalogue
            // refresh and the check run.
            try {
                MarkInstalled();
            } catch (const std::exception& error) {
                ShowErrorBox(Form2, error);
            }
            store_.catalogue().refresh();
            // Only the jobs that succeeded in this run are checked against the refreshed
            // catalogue, and the outcome goes to the log.
            LogRunInstallCheck(
                CheckRunInstallations(store_.catalogue(), SucceededInstallations(Form2->jobs())));
        });
    }

    bool close() override {
        return RunOnGuiThread([] { Form2->close(); });
    }

  private:
    Store& store_;

    // Touches Form2, so it may be called only from inside a call already running on the GUI
    // thread.
    static void setStatus(std::size_t index, JobStatus status) {
        JobList& jobs = Form2->jobs();
        if (index < jobs.size()) {
            jobs.at(index).Status = status;
        }
        Form2->jobModel().allJobsChanged();
    }

    static bool askQuestion(const install::InstallationOutcome& outcome) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("INSTALACION FINALIZADA !!\rVisita mi WEB  ") +
                            QString::fromStdString(settings::homeHost()) + QStringLiteral("\n\n") +
                            QString::fromStdString(outcome.summaryText()),
                        QMessageBox::NoButton, Form2);
        // One role for both, so that every platform's layout keeps them in this order.
        QPushButton* visit = box.addButton(QStringLiteral("Visitar WEB"), QMessageBox::ActionRole);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::ActionRole);
        // OK is both the default and the escape button, so Enter, Escape or closing the box all
        // count as not visiting.
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        // True only when "Visitar WEB" was the button pressed.
        return box.clickedButton() == visit;
    }
};

} // namespace

void InstallAll(Store& store, const install::InstallPauses& pauses) {
    const settings::InstallerLimitSetting limit =
        settings::installerLimit(install::kDefaultInstallerLimit);
    // A bad setting is only logged; the run goes on with the limit the setting gives back.
    if (!limit.problem.empty()) {
        LogLine(limit.problem);
    }
    // The policy's limit wins over the environment's.
    InstallAll(store,
               store.trust().installOperations(install::SystemInstallOperations(
                   &platform::desktopFolder, ChosenInstallerLimit(store.policy(), limit.limit))),
               pauses);
}

void InstallAll(Store& store, install::InstallOperations operations,
                const install::InstallPauses& pauses) {
    // The body of the runner's thread: nothing may leave it, or the whole program ends. A
    // job's own failure is its "ERROR" already (InstallPlanned); what is left here is the
    // sequence's own steps, whose failure ends the installations with a message.
    try {
        GuiInstallationHost host(store);
        install::InstallationSequence sequence(host, std::move(operations), pauses);
        sequence.run();
    } catch (...) {
        // Built inside its own try, since building or logging the text can itself throw.
        std::string failure;
        try {
            failure = "La instalación se detuvo por un error: " + CurrentFailureText();
            LogLine(failure);
        } catch (...) {
            // If even the message cannot be made, nothing more is tried, so the thread still ends
            // quietly.
            return;
        }
        // After ShutdownGuiCalls this returns false and no box is shown; the line is already in
        // the log.
        RunOnGuiThread([&failure] {
            try {
                ShowErrorBox(Form2, std::runtime_error(failure));
            } catch (...) {
                // The log has the line.
            }
        });
    }
}

} // namespace quenvo
