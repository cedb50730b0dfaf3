// The item model that shows the installer window's jobs in VDT: one row per job, column n
// showing the job's text n (field n + 2 of the record), its status worded and coloured by
// StatusLook, every other column black (Qt::ForegroundRole). GUI thread only.
#pragma once

#include "core/jobs/install_job.h"

#include <QAbstractTableModel>

namespace quenvo {

// The share of a downloading job's file done (a double from 0 to 1), in the status column
// ("estado") only; nothing when the job is not downloading or its size is unknown.
inline constexpr int kJobProgressRole = Qt::UserRole + 1;

class JobListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit JobListModel(QObject* parent = nullptr);

    const JobList& jobs() const { return jobs_; }
    JobList& jobs() { return jobs_; }
    void clear();
    TInstallJob& append();
    // Repaints one job's row, or every row.
    void jobChanged(const TInstallJob& job);
    void allJobsChanged();
    TInstallJob* jobAt(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    JobList jobs_;
};

} // namespace quenvo
