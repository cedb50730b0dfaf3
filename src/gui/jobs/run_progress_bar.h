// The installer window's bar of the whole run (ProgressBar1): a progress bar drawn like
// the bars behind the jobs' status words, pale under black text, so that it reads the
// same in every style and costs a few fills and one line of text to paint. GUI thread.
#pragma once

#include <QProgressBar>

namespace quenvo {

class TRunProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit TRunProgressBar(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quenvo
