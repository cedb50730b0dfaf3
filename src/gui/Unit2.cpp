#include "Unit2.h"

#include "Unit1.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "core/common/conversions.h"
#include "core/download/sha256_list.h"
#include "core/download/uDownload.h"
#include "core/settings.h"
#include "install_runner.h"
#include "jobs/job_cell_delegate.h"
#include "platform/thread.h"
#include "ui_Unit2.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <set>

namespace quenvo {

std::int32_t TotalDownloads = 0;
std::int32_t CompletedDownloads = 0;
std::int32_t InstallTotal = 0;
std::int32_t InstallCount = 0;

namespace {

constexpr int kColumnWidths[] = {250, 100, 100, 180};

void startInstallRunner() {
    platform::StartThread([] { InstallAll(); }, platform::kWorkerStackSize);
}

std::function<void()>& installStarter() {
    static std::function<void()> starter = startInstallRunner;
    return starter;
}

int& closeWaitMilliseconds() {
    static int wait = 2000;
    return wait;
}

QString number(std::int32_t value) {
    return QString::number(value);
}

} // namespace

TForm2::TForm2(QWidget* owner)
    : QWidget(owner), ui_(std::make_unique<Ui::TForm2>()), jobs_(new JobListModel(this)),
      popupMenu1_(new QMenu(this)) {
    // An owned window is still a window of its own, with its own taskbar button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui_->setupUi(this);
    setFixedSize(464, 458);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    QPalette panel = ui_->Panel1->palette();
    panel.setColor(QPalette::Window, QColor(253, 250, 215));
    ui_->Panel1->setPalette(panel);
    QFont panelFont = ui_->Panel1->font();
    panelFont.setPixelSize(13);
    ui_->Panel1->setFont(panelFont);

    QTreeView* tree = ui_->VDT;
    tree->setModel(jobs_);
    tree->setItemDelegate(new TJobCellDelegate(tree));
    QHeaderView* header = tree->header();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    for (int column = 0; column < TInstallJob::kTextCount; ++column) {
        if (column < 4) {
            header->resizeSection(column, kColumnWidths[column]);
        }
        tree->setColumnHidden(column, column != 0 && column != 3);
    }
    connect(tree, &QWidget::customContextMenuRequested, this, &TForm2::VDTContextMenu);

    const QString home = QString::fromUtf8(settings::kHomeUrl.data(),
                                           static_cast<qsizetype>(settings::kHomeUrl.size()));
    ui_->Label3->setTextFormat(Qt::RichText);
    ui_->Label3->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
                             .arg(home.toHtmlEscaped(),
                                  QString::fromStdString(settings::homeHost()).toHtmlEscaped()));
    ui_->Label3->setOpenExternalLinks(false);
    connect(ui_->Label3, &QLabel::linkActivated, this, [this] { Label3Click(); });

    ui_->BitBtn1->hide();
    ui_->Label1->hide();
    ui_->Edit1->hide();
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* stop = popupMenu1_->addAction(QStringLiteral("detener descarga"));
    stop->setObjectName(QStringLiteral("MenuItem1"));
    QAction* dismiss = popupMenu1_->addAction(QStringLiteral("cancelar"));
    dismiss->setObjectName(QStringLiteral("MenuItem2"));
    connect(stop, &QAction::triggered, this, [this] { MenuItem1Click(); });

    // Workers waiting on this thread are let go when the program ends by any road.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [] { ShutdownGuiCalls(); });
}

TForm2::~TForm2() {
    if (Form2 == this) {
        Form2 = nullptr;
    }
}

void TForm2::SetInstallStarterForTesting(std::function<void()> starter) {
    installStarter() = starter ? std::move(starter) : startInstallRunner;
}

void TForm2::SetCloseWaitForTesting(int milliseconds) {
    closeWaitMilliseconds() = milliseconds;
}

void TForm2::ClearJobs() {
    jobs_->clear();
    handedOver_ = false;
}

TInstallJob& TForm2::AddJob() {
    return jobs_->append();
}

void TForm2::SetProgressLine(const QString& line) {
    ui_->Panel1->setText(line);
    emit progressLineChanged(line);
}

void TForm2::ShowProgressLine() {
    SetProgressLine(QStringLiteral("Descargando Software ") + number(CompletedDownloads) +
                    QStringLiteral(" de ") + number(TotalDownloads));
}

TInstallJob* TForm2::JobOf(const TDownload& sender) {
    // A job's worker identifies it even when two jobs share an address.
    for (auto& job : jobs()) {
        if (job->Worker == &sender) {
            return job.get();
        }
    }
    return jobs().findByUrl(sender.SourceUrl());
}

void TForm2::StartDownloads() {
    std::set<std::string> claimedFiles;
    QPointer<TForm2> self(this);
    const std::string sumsUrl = Sha256ListUrl(CatalogUrl);
    sums_ = sumsUrl.empty() ? nullptr : Sha256ListFetch::Start(sumsUrl);
    for (auto& entry : jobs()) {
        TInstallJob& job = *entry;
        // The file name comes from the catalogue: it must not lead out of the folder.
        if (!IsBareFileName(job.FileName)) {
            job.Status = kStatusError;
            job.DownloadError = "Nombre de archivo no válido: \"" + job.FileName + "\"";
            job.DownloadWanted = "0";
            continue;
        }
        // Two workers never write the same file; the later job is not downloaded.
        if (!claimedFiles.insert(UpperCaseAscii(job.FileName)).second) {
            job.Status = kStatusCancelled;
            job.DownloadError = "\"" + job.FileName + "\" ya se descarga en otro trabajo";
            job.DownloadWanted = "0";
            continue;
        }
        TotalDownloads = TotalDownloads + 1;
        job.Status = kStatusDownloading;
        auto* worker =
            new TDownload([](const std::function<void()>& call) { RunOnGuiThread(call); });
        job.Worker = worker;
        worker->Sha256Sums = sums_;
        worker->OnDownloadProgress = [self](TDownload& sender, const std::string& url,
                                            const std::string& file, std::int32_t current,
                                            std::int32_t total, std::int32_t elapsed,
                                            std::int32_t remaining, std::int32_t speed) {
            if (self) {
                self->DownloadProgress(sender, url, file, current, total, elapsed, remaining,
                                       speed);
            }
        };
        worker->OnDownloadCompleted = [self](TDownload& sender) {
            if (self) {
                self->DownloadCompleted(sender);
            }
        };
        worker->OnDownloadError = [self](TDownload& sender, const std::string& message) {
            if (self) {
                self->DownloadError(sender, message);
            }
        };
        worker->OnTerminate = [self](TDownload& sender) {
            if (self) {
                self->WorkerTerminated(sender);
            }
        };
        worker->Download(job.Url, DownloadFolder + job.FileName);
    }
    jobs_->allJobsChanged();
    SetProgressLine(QStringLiteral("Descargando Software 1 de ") + number(TotalDownloads));
}

// The event carries the low 32 bits of the sizes; the percentage comes from the
// worker's own 64-bit sizes, so that files past 2 GiB show theirs.
void TForm2::DownloadProgress(TDownload& sender, const std::string&, const std::string&,
                              std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) {
    TInstallJob* job = JobOf(sender);
    if (job == nullptr) {
        return;
    }
    if (job->DownloadWanted == "1") {
        if (sender.TotalSize() > 0) {
            job->Status = DownloadPercentStatus(sender.CurrentSize(), sender.TotalSize());
        }
    } else if (job->DownloadWanted == "0") {
        TDownload::CancelIfLive(job->Worker);
        job->Status = kStatusCancelled;
    }
    jobs_->jobChanged(*job);
}

void TForm2::DownloadCompleted(TDownload& sender) {
    TInstallJob* job = JobOf(sender);
    if (job == nullptr) {
        return;
    }
    // A stopped job that completes anyway stays stopped and out of the count, so that
    // the counts still meet for the jobs that the run kept.
    if (job->DownloadWanted == "0") {
        return;
    }
    CompletedDownloads = CompletedDownloads + 1;
    ShowProgressLine();
    job->DownloadDone = "1";
    job->Status = kStatusDownloaded;
    job->CheckNote = sender.CheckNote();
    jobs_->jobChanged(*job);
}

void TForm2::DownloadError(TDownload& sender, const std::string& message) {
    TInstallJob* job = JobOf(sender);
    if (job == nullptr) {
        return;
    }
    // The failed job leaves the run, so that the others still reach installation.
    job->Status = kStatusError;
    job->DownloadError = message;
    job->DownloadWanted = "0";
    jobs_->jobChanged(*job);
    RecountDownloads();
}

void TForm2::WorkerTerminated(TDownload& sender) {
    for (auto& job : jobs()) {
        if (job->Worker == &sender) {
            job->Worker = nullptr;
        }
    }
    if (CompletedDownloads != TotalDownloads || handedOver_) {
        return;
    }
    // Set before the pause: terminations that arrive during it find the run handed over.
    handedOver_ = true;
    SetProgressLine(QStringLiteral("Todas las Descargas Completada !!"));
    InstallTotal = TotalDownloads;
    Delay(2000);
    if (ApplicationTerminating()) {
        return;
    }
    popupMenu1_->findChild<QAction*>(QStringLiteral("MenuItem1"))->setEnabled(false);
    installStarter()();
}

void TForm2::StopSelectedJobs() {
    QModelIndexList rows = ui_->VDT->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) {
        TInstallJob* job = jobs_->jobAt(row);
        if (job == nullptr || job->DownloadDone != "0") {
            continue;
        }
        job->DownloadWanted = "0";
        job->Status = kStatusCancelled;
        // At once: a stalled transfer would never reach its next progress report.
        TDownload::CancelIfLive(job->Worker);
    }
    jobs_->allJobsChanged();
}

void TForm2::RecountDownloads() {
    std::int32_t wanted = 0;
    std::int32_t done = 0;
    for (auto& job : jobs()) {
        wanted += job->DownloadWanted == "1" ? 1 : 0;
        done += job->DownloadDone == "1" ? 1 : 0;
    }
    TotalDownloads = wanted;
    CompletedDownloads = done;
    ShowProgressLine();
}

void TForm2::MenuItem1Click() {
    StopSelectedJobs();
    RecountDownloads();
}

bool TForm2::PopupMenu1Popup() {
    return ui_->VDT->selectionModel()->hasSelection();
}

void TForm2::VDTContextMenu(const QPoint& position) {
    QTreeView* tree = ui_->VDT;
    const QModelIndex index = tree->indexAt(position);
    if (index.isValid() && !tree->selectionModel()->isRowSelected(index.row(), {})) {
        tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (PopupMenu1Popup()) {
        popupMenu1_->popup(tree->viewport()->mapToGlobal(position));
    }
}

void TForm2::FormCloseQuery(bool& canClose) {
    if (sums_) {
        sums_->Cancel();
    }
    for (auto& job : jobs()) {
        if (job->Worker != nullptr) {
            TDownload::CancelIfLive(job->Worker);
        }
    }
    // Workers that report meanwhile wait; afterwards they are let go without their events
    // and end, so that none is still working when the program exits.
    QThread::msleep(static_cast<unsigned long>(closeWaitMilliseconds()));
    ShutdownGuiCalls();
    TDownload::WaitUntilNoneLive(std::chrono::seconds(3));
    for (auto& job : jobs()) {
        job->Worker = nullptr;
    }
    canClose = true;
    if (Form1 != nullptr) {
        Form1->close();
    }
}

void TForm2::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm2::Label3Click() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(
        settings::kHomeUrl.data(), static_cast<qsizetype>(settings::kHomeUrl.size()))));
}

void TForm2::BitBtn1Click() {
    StartDownloads();
}

} // namespace quenvo
