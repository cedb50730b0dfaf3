// A removal a person asks for in a window: the question, the removal on a worker thread
// while a progress window shows, the outcome, then the registry read again so that the
// installed-programs list and the main window's installed marks follow. Begun on the GUI
// thread; the uninstaller runs on a thread of its own, so the windows never freeze.
#pragma once

#include "core/uninstall/uninstall_decision.h"
#include "core/uninstall/uninstall_run.h"
#include "platform/run_lock.h"
#include "uninstall/removal_target.h"

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace quenvo {

class Store;

// What a removal does to the machine; the machine's own unless given.
struct RemovalOptions {
    // The operations of an uninstaller that may run for `limit` (zero: no limit, for one a
    // person follows).
    std::function<uninstall::UninstallOperations(std::chrono::seconds limit)> operations =
        [](std::chrono::seconds limit) { return uninstall::SystemUninstallOperations(limit); };
    // Recognises the installer family of an uninstaller.
    uninstall::FamilyProbe probe = &uninstall::InstallerFamilyOfProgram;
    // Tries the machine's run lock once.
    std::function<platform::RunLockAttempt()> takeRunLock = &platform::tryTakeRunLock;
};

// The question the removal of `name` asks first.
QString RemovalQuestion(const std::string& name);

// Asks "¿Desinstalar <nombre>?" over `parent`; on "Sí" removes `target` from `store` holding
// the run lock (nothing is removed while an installation run holds it), writes the run log's
// line, tells the outcome and reads the registry again. A program that nothing removes
// without a person is offered its own uninstaller, waited for without a time limit. Returns
// at once; the rest follows from the event loop. Nothing begins while another removal runs.
void AskAndRemove(QWidget* parent, Store& store, const RemovalTarget& target,
                  const RemovalOptions& options);

// Whether a removal begun by AskAndRemove has not finished yet.
bool RemovalRunning();

} // namespace quenvo
