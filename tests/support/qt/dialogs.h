// Answers the modal dialogs that a GUI test provokes, from a timer, and records them.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QMessageBox;
class QTimer;

namespace quenvo::test {

struct SeenDialog {
    QString Title;
    QString Text;
    std::vector<QString> Buttons;
};

// While alive, polls for modal message boxes, records each one and answers it with the
// button whose text `choose` returns (the default button when it returns an empty text).
class DialogAnswerer {
  public:
    explicit DialogAnswerer(std::function<QString(const SeenDialog&)> choose = {});
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    const std::vector<SeenDialog>& seen() const { return seen_; }

  private:
    void poll();
    std::function<QString(const SeenDialog&)> choose_;
    std::vector<SeenDialog> seen_;
    QTimer* timer_;
};

} // namespace quenvo::test
