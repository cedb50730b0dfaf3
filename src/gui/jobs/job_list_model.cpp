/*
 * A Qt table model over a JobList it owns: one row per job, one column per text of the job. data()
 * works out, for each role, the text, colour, download fraction and tooltip from the TInstallJob
 * at that row. Code that changes jobs through jobs() must then call jobChanged or allJobsChanged
 * for the view to repaint; append and clear announce their change of rows themselves.
 */
#include "jobs/job_list_model.h"

#include "jobs/job_status_look.h"

namespace quenvo {

namespace {

// Passed to TInstallJob::text, so the status column's word comes from the same StatusLook as its
// colour.
std::string statusWord(JobStatus status, std::optional<std::int64_t> percent) {
    return StatusLook(status, percent).word;
}

} // namespace

JobListModel::JobListModel(QObject* parent) : QAbstractTableModel(parent) {}

void JobListModel::clear() {
    beginResetModel();
    jobs_.clear();
    endResetModel();
}

TInstallJob& JobListModel::append() {
    const int row = static_cast<int>(jobs_.size());
    // The insertion is announced around the append, so the view never reads a row it has not been
    // told of.
    beginInsertRows({}, row, row);
    TInstallJob& job = jobs_.append();
    endInsertRows();
    return job;
}

void JobListModel::jobChanged(const TInstallJob& job) {
    const int row = jobs_.indexOf(job);
    // A job that is not in the list gives a negative row, and nothing is signalled.
    if (row >= 0) {
        emit dataChanged(index(row, 0), index(row, TInstallJob::kTextCount - 1));
    }
}

void JobListModel::allJobsChanged() {
    // An empty list signals nothing, since it has no last row to name.
    if (!jobs_.empty()) {
        emit dataChanged(index(0, 0),
                         index(static_cast<int>(jobs_.size()) - 1, TInstallJob::kTextCount - 1));
    }
}

TInstallJob* JobListModel::jobAt(const QModelIndex& index) {
    if (!index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= jobs_.size()) {
        return nullptr;
    }
    return &jobs_.at(static_cast<std::size_t>(index.row()));
}

int JobListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no item has children.
    return parent.isValid() ? 0 : static_cast<int>(jobs_.size());
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TInstallJob::kTextCount;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= jobs_.size()) {
        return {};
    }
    const TInstallJob& job = jobs_.at(static_cast<std::size_t>(index.row()));
    if (role == Qt::DisplayRole) {
        // A column for which the job has no text gives an empty QVariant, so the cell stays blank.
        const std::optional<std::string> text = job.text(index.column(), &statusWord);
        return text ? QVariant(QString::fromStdString(*text)) : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        if (index.column() == 3) {
            return StatusLook(job.Status, job.DownloadPercent).colour;
        }
        return QColor(0, 0, 0);
    }
    if (role == kJobProgressRole) {
        const std::optional<double> fraction =
            index.column() == 3 ? StatusBarFraction(job) : std::nullopt;
        return fraction ? QVariant(*fraction) : QVariant();
    }
    if (role == Qt::ToolTipRole) {
        const std::string tip = JobToolTip(job);
        // An empty tip gives no tooltip at all.
        return tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip));
    }
    return {};
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QString::fromUtf8(TInstallJob::columnCaption(section));
    }
    return {};
}

} // namespace quenvo
