/*
 * Carries out a removal that a person asks for in a window. AskAndRemove asks first, decides how
 * the uninstaller runs, takes the run lock and shows a progress dialog. It then starts a worker
 * thread that removes, logs and releases the lock. Finally it hands the outcome back to the GUI
 * thread, where finish closes the dialog, updates the state file, tells the outcome and rereads
 * the registry. The file-wide removalRunning flag is set once the lock is held and cleared in
 * finish, so at most one removal is under way.
 */
#include "uninstall/window_removal.h"

#include "Unit1.h"
#include "app_instalados.h"
#include "common/error_box.h"
#include "common/gui_thread.h"
#include "common/qt_text.h"
#include "core/common/failure_text.h"
#include "core/install/install_executor.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/settings.h"
#include "core/uninstall/portable_removal.h"
#include "platform/thread.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <memory>
#include <stdexcept>

namespace quenvo {

namespace {

using uninstall::UninstallResult;
using uninstall::UninstallStatus;

constexpr const char* kNoUninstallerNote =
    "No se puede desinstalar sin intervención y el programa no indica su desinstalador.";
constexpr const char* kAskForUninstaller =
    "Este programa no se puede desinstalar sin intervención. ¿Abrir su desinstalador?";
constexpr const char* kRunBusy =
    "Hay una instalación de Quenvo en curso. Vuelva a intentarlo cuando termine.";

// One removal at a time: the flag is the GUI thread's only.
bool removalRunning = false;

// "No" is both the default and the escape button, so pressing Enter or closing the box declines.
bool askYesNo(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void tell(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

// These words go into the run log's line. Failed, and any status not listed, is logged as "ERROR".
std::string resultWords(UninstallStatus status) {
    switch (status) {
    case UninstallStatus::Uninstalled:
        return "desinstalada";
    case UninstallStatus::NotInstalled:
        return "no instalada";
    default:
        return "ERROR";
    }
}

UninstallResult resultOf(UninstallStatus status, std::string note) {
    UninstallResult result;
    result.status = status;
    result.note = std::move(note);
    return result;
}

// What the worker thread carries out: the files of a portable program, or a decision.
struct Removal {
    RemovalTarget target;
    uninstall::UninstallDecision decision;
    uninstall::UninstallOperations operations;
};

// A portable target never uses the decision. A non-portable target without an entry reports
// NotInstalled with kNotListedNote, because its decision and operations were left at their
// defaults.
UninstallResult carryOut(const Removal& removal) {
    if (removal.target.portable) {
        return uninstall::RemovePortableProgram(removal.target.placed);
    }
    if (!removal.target.entry) {
        UninstallResult result;
        result.status = UninstallStatus::NotInstalled;
        result.note = uninstall::kNotListedNote;
        return result;
    }
    return uninstall::RunUninstall(removal.decision, *removal.target.entry, removal.operations);
}

// For example, a Failed result for "X" with note "n" reads "ERROR\nX no se ha desinstalado.\nn".
QString outcomeText(const std::string& name, const UninstallResult& result) {
    std::string text;
    switch (result.status) {
    case UninstallStatus::Uninstalled:
        text = name + " se ha desinstalado.";
        break;
    case UninstallStatus::NotInstalled:
        text = name + " no está instalado.";
        break;
    case UninstallStatus::Failed:
        text = "ERROR\n" + name + " no se ha desinstalado.";
        break;
    }
    if (!result.note.empty()) {
        text += "\n" + result.note;
    }
    return ToQString(text);
}

// The registry read again into the store; the inventory window and the main window's marks
// and offers follow. The marks are cleared first: marking only adds.
void readRegistryAgain(QWidget* asking, Store& store) {
    // The list that asked for the removal, else the one of the main window.
    TForm_app_instalados* list = qobject_cast<TForm_app_instalados*>(asking);
    // The main inventory window is reused only when it shows this same store; otherwise the store
    // is scanned directly.
    if (list == nullptr && Form_app_instalados != nullptr &&
        &Form_app_instalados->store() == &store) {
        list = Form_app_instalados;
    }
    try {
        if (list != nullptr) {
            list->RefreshInventory();
        } else {
            ScanInventory(store);
        }
    } catch (const std::exception& error) {
        // A failed scan is shown, and the marks are still redone from whatever the store now
        // holds.
        ShowErrorBox(nullptr, error);
    }
    // Marks and offers are redone only when Form1 shows this store.
    if (Form1 == nullptr || &Form1->store() != &store) {
        return;
    }
    // Level-0 nodes are left alone. Every entry marked "si" loses its mark and versions, so an
    // application no longer in the registry ends up unmarked after markInstalled.
    store.catalogue().forEachNode([](CatalogNode& node) {
        if (node.level() != 0 && node.Entry.IsInstalled == "si") {
            node.Entry.IsInstalled.clear();
            node.Entry.Installed.clear();
            node.Entry.CurrentVersion.clear();
        }
    });
    try {
        store.markInstalled(LocaleDecimalSeparator());
        // No run's installations: the installer window's finished jobs were remembered when
        // their run ended, and a removed one must stay forgotten.
        store.reviewUpdates({});
        Form1->catalogueModel().showUpdateOffers();
    } catch (const std::exception& error) {
        ShowErrorBox(Form1, error);
    }
    // The catalogue is refreshed even when marking failed, so the view shows the cleared marks.
    store.catalogue().refresh();
}

// Back on the GUI thread: the outcome, the state file and the registry read again.
void finish(QWidget* parent, QProgressDialog* progress, Store& store, const RemovalTarget& target,
            const UninstallResult& result) {
    // The pointer is null when the dialog was already destroyed with its parent; deleting null
    // does nothing.
    delete progress;
    // The flag is cleared before the outcome box runs the event loop, so another removal can be
    // asked for while the outcome is being read.
    removalRunning = false;
    // Only a catalogue application has a record to forget; a registry row has an empty
    // applicationName.
    if (result.status == UninstallStatus::Uninstalled && !target.applicationName.empty()) {
        // The store no longer has this installation: its update offers go with it.
        try {
            store.forgetInstallation(target.applicationName);
        } catch (const std::exception& error) {
            ShowErrorBox(parent, error);
        }
    }
    tell(parent,
         result.status == UninstallStatus::Failed ? QMessageBox::Warning : QMessageBox::Information,
         outcomeText(target.name, result));
    readRegistryAgain(parent, store);
}

// Takes the run lock; nothing, after telling why, when it cannot be had.
std::shared_ptr<platform::RunLock> takeLock(QWidget* parent, const RemovalOptions& options) {
    // The lock is tried once, with three outcomes: the lock, busy because a run holds it, or an
    // error, which is logged and shown.
    platform::RunLockAttempt attempt = options.takeRunLock();
    if (attempt.lock) {
        return std::move(attempt.lock);
    }
    if (attempt.busy) {
        tell(parent, QMessageBox::Warning, QString::fromUtf8(kRunBusy));
        return nullptr;
    }
    const std::string line = platform::runLockErrorLine(attempt.error);
    LogLine(line);
    tell(parent, QMessageBox::Warning, ToQString(line));
    return nullptr;
}

std::chrono::seconds installerLimit() {
    const settings::InstallerLimitSetting limit =
        settings::installerLimit(install::kDefaultInstallerLimit);
    // A problem with the setting is logged, and the limit it returns is used anyway.
    if (!limit.problem.empty()) {
        LogLine(limit.problem);
    }
    return limit.limit;
}

} // namespace

QString RemovalQuestion(const std::string& name) {
    return ToQString("¿Desinstalar " + name + "?");
}

bool RemovalRunning() {
    return removalRunning;
}

void AskAndRemove(QWidget* parent, Store& store, const RemovalTarget& target,
                  const RemovalOptions& options) {
    // While a removal runs, a new request returns without asking.
    if (removalRunning || !askYesNo(parent, RemovalQuestion(target.name))) {
        return;
    }
    Removal removal{target, {}, {}};
    // Portable targets and targets without an entry keep a default decision and operations, which
    // carryOut does not use.
    if (!target.portable && target.entry) {
        removal.decision =
            uninstall::DecideUninstall(*target.entry, options.probe, target.switches);
        if (removal.decision.way == uninstall::UninstallWay::NeedsAPerson) {
            // With no interactive program there is nothing to offer, so the failure is shown
            // before any lock or thread is involved.
            if (removal.decision.interactive.program.empty()) {
                tell(parent, QMessageBox::Warning,
                     outcomeText(target.name,
                                 resultOf(UninstallStatus::Failed, kNoUninstallerNote)));
                return;
            }
            if (!askYesNo(parent, QString::fromUtf8(kAskForUninstaller))) {
                return;
            }
            // The program's own uninstaller, for the person to follow: no time limit.
            removal.decision.way = uninstall::UninstallWay::QuietCommand;
            removal.decision.command = removal.decision.interactive;
            removal.operations = options.operations(std::chrono::seconds{0});
        } else {
            removal.operations = options.operations(installerLimit());
        }
    }
    // The lock is taken only after every question is answered, so no box waits while holding it.
    std::shared_ptr<platform::RunLock> lock = takeLock(parent, options);
    if (!lock) {
        return;
    }
    // The flag is set only once the lock is held; every earlier return leaves it false.
    removalRunning = true;
    // A range of 0 to 0 shows a busy indicator, and with no cancel button the dialog cannot stop
    // the removal.
    auto* progress = new QProgressDialog(ToQString("Desinstalando " + target.name + "…"), QString(),
                                         0, 0, parent);
    progress->setObjectName(QStringLiteral("UninstallProgress"));
    progress->setWindowTitle(QApplication::applicationDisplayName());
    progress->setWindowModality(Qt::WindowModal);
    progress->setCancelButton(nullptr);
    progress->setMinimumDuration(0);
    progress->show();
    // The QPointers follow the parent and the dialog; if either is destroyed before the worker
    // ends, finish receives null for it.
    QPointer<QWidget> owner(parent);
    QPointer<QProgressDialog> shown(progress);
    // The store is reached through a raw pointer from the other thread, so it must outlive the
    // removal.
    Store* removalStore = &store;
    platform::startThread(
        [removal = std::move(removal), lock = std::move(lock), owner, shown,
         removalStore]() mutable {
            // The body of a worker thread: nothing may leave it, or the whole program ends.
            UninstallResult result;
            // Only the removal itself is timed for the log line; the log write and the GUI
            // hand-off are not included.
            const auto started = std::chrono::steady_clock::now();
            try {
                result = carryOut(removal);
            } catch (...) {
                result = {};
                result.status = UninstallStatus::Failed;
                try {
                    result.note =
                        "La desinstalación se detuvo por un error: " + CurrentFailureText();
                } catch (...) {
                    result.note = "La desinstalación se detuvo por un error.";
                }
            }
            const std::chrono::duration<double> elapsed =
                std::chrono::steady_clock::now() - started;
            try {
                // A failed log write is swallowed, so the outcome still reaches the GUI thread.
                LogLine(UninstallLine({removal.target.name, result.commandLine, result.exitCode,
                                       resultWords(result.status), elapsed, result.note}));
            } catch (...) {
                // The window still tells the outcome.
            }
            // Another run may begin while the person reads the outcome.
            lock.reset();
            RunOnGuiThread([&] {
                try {
                    // finish runs on the GUI thread, where the progress dialog and the flag
                    // belong; an exception from it is shown without a parent.
                    finish(owner.data(), shown.data(), *removalStore, removal.target, result);
                } catch (const std::exception& error) {
                    ShowErrorBox(nullptr, error);
                }
            });
        },
        platform::kWorkerStackSize);
}

} // namespace quenvo
