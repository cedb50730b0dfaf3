/*
 * Hosts a download session in the installer window. The constructor lays out the job tree, the
 * progress panel, the home link and the stop menu, and gives the session the job list, the store's
 * download counters and the window itself as its host. The catalogue side fills the list through
 * ClearJobs and AddApplicationJob, then calls StartDownloads, which takes the run lock and starts
 * the session. The session calls back through the host overrides: worker calls run on the GUI
 * thread, each RunView is drawn, and at the hand-over the installation starts with the lock passed
 * on. A single-shot timer gathers repaints into ShowRunProgress, which also drives the taskbar
 * button.
 */
#include "Unit2.h"

#include "Unit1.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "common/qt_text.h"
#include "core/common/conversions.h"
#include "core/download/uDownload.h"
#include "core/log/run_log.h"
#include "core/policy/policy_choices.h"
#include "core/settings.h"
#include "install_runner.h"
#include "jobs/job_cell_delegate.h"
#include "platform/thread.h"
#include "ui_Unit2.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace quenvo {

// Each accessor returns a reference into the counters of WindowStore(), so a write through it
// changes the figures the windows read, not a copy.
std::int32_t& TotalDownloads() {
    return WindowStore().counters().TotalDownloads;
}

std::int32_t& CompletedDownloads() {
    return WindowStore().counters().CompletedDownloads;
}

std::int32_t& InstallTotal() {
    return WindowStore().counters().InstallTotal;
}

std::int32_t& InstallCount() {
    return WindowStore().counters().InstallCount;
}

namespace {

// Initial widths of the first four job columns only; any later column keeps the header's default
// width.
constexpr int kJobColumnWidths[] = {250, 100, 100, 180};

} // namespace

TForm2::TForm2(Store& store, QWidget* owner, InstallerWindowOptions options)
    : QWidget(owner), store_(store), ui_(std::make_unique<Ui::TForm2>()),
      jobs_(new JobListModel(this)), popupMenu1_(new QMenu(this)),
      runProgressTimer_(new QTimer(this)), options_(std::move(options)),
      session_(jobs_->jobs(), store.counters().download(), *this,
               {options_.handOverPause, options_.closeWait, options_.downloadRetry,
                ChosenInstallerSource(store.policy(), {})}) {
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
    // Only the first and fourth columns show; the other text columns stay in the model, hidden.
    for (int column = 0; column < TInstallJob::kTextCount; ++column) {
        if (column < 4) {
            header->resizeSection(column, kJobColumnWidths[column]);
        }
        tree->setColumnHidden(column, column != 0 && column != 3);
    }
    connect(tree, &QWidget::customContextMenuRequested, this, &TForm2::VDTContextMenu);
    // Single-shot: Draw starts it only when it is idle, so a burst of reports within one interval
    // ends in one ShowRunProgress call.
    runProgressTimer_->setSingleShot(true);
    runProgressTimer_->setInterval(kRunProgressInterval);
    connect(runProgressTimer_, &QTimer::timeout, this, [this] { ShowRunProgress(); });

    // The address is built from its data and size, so it needs no terminating zero; the address
    // and the host are both HTML-escaped before they go into the rich-text link.
    const QString home = QString::fromUtf8(settings::kHomeUrl.data(),
                                           static_cast<qsizetype>(settings::kHomeUrl.size()));
    ui_->Label3->setTextFormat(Qt::RichText);
    ui_->Label3->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
                             .arg(home.toHtmlEscaped(),
                                  QString::fromStdString(settings::homeHost()).toHtmlEscaped()));
    // Qt does not open the link itself; the click reaches Label3Click, which opens
    // settings::kHomeUrl through OpenAddress.
    ui_->Label3->setOpenExternalLinks(false);
    connect(ui_->Label3, &QLabel::linkActivated, this, [this] { Label3Click(); });

    ui_->BitBtn1->hide();
    ui_->Label1->hide();
    ui_->Edit1->hide();
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // The object names let startInstallation find the stop item with findChild; the second item
    // has no handler, so choosing it only closes the menu.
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
    // The global pointer is cleared only while it still names this window, so the hand-off code in
    // the catalogue window sees null instead of a destroyed form.
    if (Form2 == this) {
        Form2 = nullptr;
    }
}

void TForm2::ClearJobs() {
    jobs_->clear();
    // The session is reset after the list is emptied, and ShowRunProgress runs at once rather than
    // through the timer, so the bar and the taskbar show the reset session's figures straight
    // away.
    session_.reset();
    ShowRunProgress();
}

TInstallJob& TForm2::AddJob() {
    return jobs_->append();
}

TInstallJob& TForm2::AddApplicationJob(const TCatalogEntry& entry) {
    TInstallJob& job = jobs_->append();
    FillApplicationJob(job, entry);
    return job;
}

void TForm2::SetProgressLine(const QString& line) {
    ui_->Panel1->setText(line);
    emit progressLineChanged(line);
}

void TForm2::Draw(const RunView& view) {
    if (view.line) {
        SetProgressLine(QString::fromStdString(*view.line));
    }
    // All repaints every job row; Job repaints one row, and only when the view names a job; None
    // leaves the rows and the timer alone.
    if (view.repaint == RunView::Repaint::All) {
        jobs_->allJobsChanged();
    } else if (view.repaint == RunView::Repaint::Job && view.job != nullptr) {
        jobs_->jobChanged(*view.job);
    }
    // Starting only an idle timer keeps the deadline set by the first pending change, so later
    // changes in the same interval are shown by that one run.
    if (view.repaint != RunView::Repaint::None && !runProgressTimer_->isActive()) {
        runProgressTimer_->start();
    }
}

void TForm2::ShowRunProgress() {
    const TransferSum sum = session_.run().transferSum();
    const std::optional<double> fraction = sum.fraction();
    QProgressBar* bar = ui_->ProgressBar1;
    // The fraction is scaled to the bar's maximum and rounded: with a maximum of 1000, a fraction
    // of 0.4567 shows 457. With no fraction the bar shows 0.
    const int shown = fraction ? static_cast<int>(std::lround(*fraction * bar->maximum())) : 0;
    // One deferred paint for both changes: a progress bar repaints at once for its value.
    bar->setUpdatesEnabled(false);
    bar->setValue(shown);
    bar->setFormat(QString::fromStdString(TransferProgressText(sum.figures())));
    bar->setUpdatesEnabled(true);
    // The button shows the downloads while they run; once none moves, it is plain again.
    const int button = fraction && sum.moving() ? shown : -1;
    if (button == taskbarShown_) {
        return;
    }
    const auto window = static_cast<std::uintptr_t>(winId());
    const long result = button < 0
                            ? taskbar_.clearProgress(window)
                            : taskbar_.showProgress(window, static_cast<std::uint64_t>(button),
                                                    static_cast<std::uint64_t>(bar->maximum()));
    // A button that is not there yet is told at the next change.
    if (result == 0) {
        // Only a result of 0 records the value; after any other result taskbarShown_ keeps its old
        // value, so the same figure is sent again on the next call.
        taskbarShown_ = button;
    }
}

void TForm2::StartDownloads() {
    if (!TakeRunLock()) {
        return;
    }
    session_.start({&store_.trust(), store_.catalogUrl(), store_.catalogPath()},
                   store_.folders().downloadFolder);
}

bool TForm2::TakeRunLock() {
    // A lock already held from an earlier call is reused, so a second StartDownloads in the same
    // run does not wait on itself.
    if (runLock_) {
        return true;
    }
    platform::RunLockAttempt attempt = options_.takeRunLock();
    if (attempt.busy) {
        SetProgressLine(QString::fromUtf8(kWaitingForOtherRunLine));
    }
    // Another window or console run is installing: this one waits its turn, with its window
    // alive, and downloads nothing meanwhile.
    while (attempt.busy) {
        // Delay keeps events flowing, so the window stays usable, and a close during the wait is
        // seen by ApplicationTerminating on the next check.
        Delay(static_cast<std::uint32_t>(options_.runLockPoll.count()));
        if (ApplicationTerminating()) {
            return false;
        }
        attempt = options_.takeRunLock();
    }
    if (!attempt.lock) {
        // Without the lock a run could install beside another one, or into a place that
        // someone else controls: nothing is installed.
        const std::string line = platform::runLockErrorLine(attempt.error);
        LogLine(line);
        SetProgressLine(QString::fromStdString(line));
        return false;
    }
    runLock_ = std::move(attempt.lock);
    return true;
}

void TForm2::WorkerTerminated(TDownload& sender) {
    session_.terminated(sender);
}

void TForm2::callOnOwnerThread(const std::function<void()>& call) {
    RunOnGuiThread(call);
}

void TForm2::draw(const RunView& view) {
    Draw(view);
}

void TForm2::pauseWithEvents(std::chrono::milliseconds pause) {
    Delay(static_cast<std::uint32_t>(pause.count()));
}

bool TForm2::ending() {
    return ApplicationTerminating();
}

void TForm2::startInstallation() {
    // From here on the stop-download item is disabled; nothing in this file enables it again.
    popupMenu1_->findChild<QAction*>(QStringLiteral("MenuItem1"))->setEnabled(false);
    if (options_.startInstallation) {
        options_.startInstallation();
        return;
    }
    // The installations hold the run lock until their last step; then another run may begin.
    std::shared_ptr<platform::RunLock> lock = std::move(runLock_);
    // The thread's function copies the pauses and the shared lock pointer and refers to the store,
    // which outlives the window. The lock is freed when the last copy of that pointer goes, so the
    // window may close while the installation runs.
    const install::InstallPauses pauses = options_.installPauses;
    Store& store = store_;
    platform::startThread([&store, pauses, lock] { InstallAll(store, pauses); },
                          platform::kWorkerStackSize);
}

void TForm2::releaseWaitingWorkers() {
    ShutdownGuiCalls();
}

std::vector<TInstallJob*> TForm2::SelectedJobs() {
    // Rows are sorted by position, so the session gets the jobs in list order whatever order the
    // user selected them in.
    QModelIndexList rows = ui_->VDT->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<TInstallJob*> selected;
    for (const QModelIndex& row : rows) {
        selected.push_back(jobs_->jobAt(row));
    }
    return selected;
}

void TForm2::MenuItem1Click() {
    session_.stop(SelectedJobs());
}

bool TForm2::PopupMenu1Popup() {
    return ui_->VDT->selectionModel()->hasSelection();
}

void TForm2::VDTContextMenu(const QPoint& position) {
    QTreeView* tree = ui_->VDT;
    const QModelIndex index = tree->indexAt(position);
    // A right-click on an unselected row selects only that row; on a selected row the whole
    // selection stays, so several jobs can be stopped at once. A click outside any row leaves the
    // selection as it is.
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
    // The session is closed first. The window always accepts the close, and the catalogue window
    // is closed with it.
    session_.close();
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
    OpenAddress(settings::kHomeUrl);
}

void TForm2::BitBtn1Click() {
    StartDownloads();
}

} // namespace quenvo
