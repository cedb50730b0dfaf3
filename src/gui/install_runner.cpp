#include "install_runner.h"

#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/error_box.h"
#include "common/gui_thread.h"
#include "core/install/install_executor.h"
#include "core/install/install_plan.h"
#include "core/settings.h"
#include "platform/desktop_folder.h"
#include "platform/folders.h"
#include "reconciliation.h"
#include "ui_Unit2.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace quenvo {

namespace {

std::atomic<int> pauseBeforeJob{2000};
std::atomic<int> pauseBeforeReconcile{500};

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// What the runner reads of one job, taken on the GUI thread before it starts.
struct RunnerJob {
    std::size_t Index = 0;
    install::InstallJobFields Fields;
    bool Downloaded = false;
};

QString number(std::int32_t value) {
    return QString::number(value);
}

void setStatus(std::size_t index, const std::string& status) {
    JobList& jobs = Form2->jobs();
    if (index < jobs.size()) {
        jobs.at(index).Status = status;
    }
    Form2->jobModel().allJobsChanged();
}

// The closing question; true when the user wants the maker's web page.
bool askToVisitWeb() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("INSTALACION FINALIZADA !!\rVisita mi WEB  ") +
                        QString::fromStdString(settings::homeHost()),
                    QMessageBox::NoButton, Form2);
    // One role for both, so that every platform's layout keeps them in this order.
    QPushButton* visit = box.addButton(QStringLiteral("Visitar WEB"), QMessageBox::ActionRole);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::ActionRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return box.clickedButton() == visit;
}

void reconcileCatalogue() {
    if (Form1 == nullptr) {
        return;
    }
    try {
        LoadCatalogue(Form1->catalogue(), CatalogueWalk, TForm1::CatalogFilePath());
        HideFirstCategory(Form1->catalogue());
    } catch (const std::exception& error) {
        ShowErrorBox(Form2, error);
    }
}

void replaceInventoryAndMark() {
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
}

} // namespace

void SetInstallPausesForTesting(int beforeJobMilliseconds, int beforeReconcileMilliseconds) {
    pauseBeforeJob = beforeJobMilliseconds;
    pauseBeforeReconcile = beforeReconcileMilliseconds;
}

void InstallAll() {
    std::vector<RunnerJob> jobs;
    install::InstallFolders folders;
    const bool started = RunOnGuiThread([&] {
        folders.downloadFolder = DownloadFolder;
        folders.portableProgramsFolder = PortableProgramsFolder;
        folders.separator = platform::pathSeparator();
        std::size_t index = 0;
        for (const auto& job : Form2->jobs()) {
            jobs.push_back({index++,
                            {job->FileName, job->InstallKind, job->InstallArgs},
                            job->DownloadDone == "1"});
        }
    });
    if (!started) {
        return;
    }
    const install::InstallOperations operations =
        install::SystemInstallOperations(&platform::desktopFolder);

    for (const RunnerJob& job : jobs) {
        if (!job.Downloaded) {
            continue;
        }
        const std::optional<install::InstallPlan> plan = install::PlanInstall(job.Fields, folders);
        if (!plan) {
            continue;
        }
        pause(pauseBeforeJob);
        const bool shown = RunOnGuiThread([&] {
            ++InstallCount;
            Form2->SetProgressLine(QStringLiteral("Instalando Software ") +
                                        number(InstallCount) + QStringLiteral(" de ") +
                                        number(InstallTotal));
            if (plan->copy) {
                CopySourcePath = plan->copy->source;
                CopyTargetPath = plan->copy->target;
            }
            setStatus(job.Index, std::string(kStatusInstalling));
        });
        if (!shown) {
            return;
        }
        install::ExecuteInstallPlan(*plan, operations, [&](const std::string& result) {
            RunOnGuiThread([&] { setStatus(job.Index, result); });
        });
    }

    bool visitWeb = false;
    if (!RunOnGuiThread([&] {
            Form2->jobModel().allJobsChanged();
            Form2->SetProgressLine(QStringLiteral("Todas las Aplicaciones Instaladas !! "));
            visitWeb = askToVisitWeb();
            if (visitWeb) {
                QDesktopServices::openUrl(QUrl(QString::fromUtf8(
                    settings::kHomeUrl.data(), static_cast<qsizetype>(settings::kHomeUrl.size()))));
            }
            reconcileCatalogue();
        })) {
        return;
    }
    pause(pauseBeforeReconcile);
    if (!RunOnGuiThread(&replaceInventoryAndMark)) {
        return;
    }
    RunOnGuiThread([] { Form2->close(); });
}

} // namespace quenvo
