#include "install_runner.h"

#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "catalogue/catalogue_trust_host.h"
#include "common/error_box.h"
#include "common/gui_thread.h"
#include "common/qt_text.h"
#include "core/common/failure_text.h"
#include "core/inventory/run_check.h"
#include "core/log/run_log.h"
#include "core/settings.h"
#include "platform/desktop_folder.h"
#include "platform/folders.h"
#include "reconciliation.h"

#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

namespace quenvo {

namespace {

// The installation sequence's host: each call runs on the GUI thread against Form1, Form2
// and the unit-level state, while the sequence's thread waits.
class GuiInstallationHost final : public install::InstallationHost {
  public:
    std::optional<install::InstallationSnapshot> snapshot() override {
        install::InstallationSnapshot taken;
        if (!RunOnGuiThread([&] {
                taken.folders.downloadFolder = DownloadFolder;
                taken.folders.portableProgramsFolder = PortableProgramsFolder;
                taken.folders.separator = platform::pathSeparator();
                taken.installCount = InstallCount;
                taken.installTotal = InstallTotal;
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
            InstallCount = start.installCount;
            Form2->SetProgressLine(QString::fromStdString(start.line));
            if (start.copy) {
                CopySourcePath = start.copy->source;
                CopyTargetPath = start.copy->target;
            }
            setStatus(start.job, start.status);
        });
    }

    bool setJobResult(std::size_t job, const install::InstallResult& result) override {
        return RunOnGuiThread([&] {
            JobList& jobs = Form2->jobs();
            if (job < jobs.size()) {
                jobs.at(job).InstallNote = result.note;
            }
            setStatus(job, result.status);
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
        if (!RunOnGuiThread([&] { visit = askQuestion(outcome); })) {
            return std::nullopt;
        }
        return visit;
    }

    bool openHomePage() override {
        return RunOnGuiThread([] { OpenAddress(settings::kHomeUrl); });
    }

    bool reloadCatalogue() override {
        return RunOnGuiThread([] {
            if (Form1 == nullptr) {
                return;
            }
            try {
                LoadCatalogue(Form1->catalogue(), CatalogueWalk,
                              CatalogueToLoad(TForm1::CatalogFilePath()));
                HideFirstCategory(Form1->catalogue());
            } catch (const std::exception& error) {
                ShowErrorBox(Form2, error);
            }
        });
    }

    bool reconcileInstalled() override {
        return RunOnGuiThread([] {
            if (Form1 == nullptr) {
                return;
            }
            // The new window reads the registry afresh; the old one stays with its owner.
            Form_app_instalados = new TForm_app_instalados(Form1);
            try {
                MarkInstalled();
            } catch (const std::exception& error) {
                ShowErrorBox(Form2, error);
            }
            Form1->catalogue().refresh();
            LogRunInstallCheck(CheckRunInstallations(Form1->catalogue(), Form2->jobs()));
        });
    }

    bool close() override {
        return RunOnGuiThread([] { Form2->close(); });
    }

  private:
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
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return box.clickedButton() == visit;
    }
};

} // namespace

void InstallAll(const install::InstallPauses& pauses) {
    InstallAll(StoreInstallOperations(install::SystemInstallOperations(&platform::desktopFolder)),
               pauses);
}

void InstallAll(install::InstallOperations operations, const install::InstallPauses& pauses) {
    // The body of the runner's thread: nothing may leave it, or the whole program ends. A
    // job's own failure is its "ERROR" already (InstallPlanned); what is left here is the
    // sequence's own steps, whose failure ends the installations with a message.
    try {
        GuiInstallationHost host;
        install::InstallationSequence sequence(host, std::move(operations), pauses);
        sequence.run();
    } catch (...) {
        std::string failure;
        try {
            failure = "La instalación se detuvo por un error: " + CurrentFailureText();
            LogLine(failure);
        } catch (...) {
            return;
        }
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
