/*
 * Carries out an uninstall decision. RunUninstall refuses a decision that needs a person without
 * touching the machine. Otherwise it hands the decision to startUninstaller, which starts the
 * command through the injected UninstallOperations, starts it again while the exit code reads as
 * busy, and fills the shared UninstallResult with status, note, exit code and start count. Only
 * after a reported success does RunUninstall ask stillListed to read the registry again, and an
 * entry still there turns the result back into a failure.
 */
#include "core/uninstall/uninstall_run.h"

#include "core/install/exit_codes.h"
#include "platform/formats/ascii_text.h"
#include "platform/formats/command_line.h"

#include <thread>

namespace quenvo::uninstall {

namespace {

// The Windows Installer's "this action is only valid for products that are installed".
constexpr std::uint32_t kUnknownProduct = 1605;

// Shows the limit the program was stopped after as whole seconds; for example, a 600-second limit
// reads "... en 600 s y se detuvo".
std::string timedOutNote(std::chrono::seconds limit) {
    return "El desinstalador no terminó en " + std::to_string(limit.count()) + " s y se detuvo";
}

// The table's note in the uninstaller's words.
std::string failureNote(std::uint32_t exitCode) {
    // DescribeExitCode gives the code's text. The Windows Installer meaning is appended after a
    // colon only when the table has one, so an unknown code ends with just the code and a period.
    std::string note =
        "El desinstalador terminó con el código " + install::DescribeExitCode(exitCode);
    if (const std::string meaning = install::WindowsInstallerMeaning(exitCode); !meaning.empty()) {
        note += ": " + meaning;
    }
    return note + ".";
}

// Starts the program until it ends with something other than "busy", or the starts are used
// up; the status stays Failed unless the exit code says otherwise.
void startUninstaller(const UninstallDecision& decision, const UninstallOperations& operations,
                      const install::BusyRetry& busy, UninstallResult& result) {
    const CommandParts& command = decision.command;
    // Recorded before the first start, so the command line is kept even when the start fails or
    // the program times out.
    result.commandLine = formats::buildCommandLine(command.program, command.parameters);
    for (;;) {
        // Counted before each start, so `starts` is 1 after the first attempt, and the busy check
        // compares the attempts already made.
        ++result.starts;
        const platform::ProgramEnd end =
            operations.startAndWaitForAll(command.program, command.parameters);
        // A timeout ends the run at once with no exit code and status Failed; it is never started
        // again.
        if (end.timedOut) {
            result.timedOut = true;
            result.note = timedOutNote(end.stoppedAfter);
            return;
        }
        // No exit code means the program never ran. The start problem, when one is given, follows
        // the fixed sentence after a space.
        if (!end.exitCode) {
            result.note = "No se pudo iniciar el desinstalador.";
            if (!end.startProblem.empty()) {
                result.note += " " + end.startProblem;
            }
            return;
        }
        // Windows' codes are unsigned 32-bit numbers; a crash's 0xC0000005 arrives negative.
        result.exitCode = static_cast<std::uint32_t>(*end.exitCode);
        // 1605 means NotInstalled only for a Windows Installer decision; from any other
        // uninstaller the same code goes through the general classification.
        if (decision.way == UninstallWay::WindowsInstaller && *result.exitCode == kUnknownProduct) {
            result.status = UninstallStatus::NotInstalled;
            result.note = "Windows Installer no tiene instalado este producto (código 1605).";
            return;
        }
        const install::ExitClassification meaning = install::ClassifyExitCode(*result.exitCode);
        // With maxStarts 3, busy replies after starts 1 and 2 wait and loop, and a third busy
        // reply falls through to the Busy case below. With maxStarts 0 or 1, the first busy reply
        // already ends the run.
        if (meaning.verdict == install::ExitVerdict::Busy && result.starts < busy.maxStarts) {
            // An injected wait replaces the real sleep, so fakes can run without pausing.
            if (busy.wait) {
                busy.wait(busy.busyWait);
            } else {
                std::this_thread::sleep_for(busy.busyWait);
            }
            continue;
        }
        switch (meaning.verdict) {
        case install::ExitVerdict::Success:
            result.status = UninstallStatus::Uninstalled;
            return;
        case install::ExitVerdict::SuccessRestartPending:
            result.status = UninstallStatus::Uninstalled;
            result.restartPending = true;
            result.note = "Reinicie el equipo para terminar la desinstalación (código " +
                          install::DescribeExitCode(*result.exitCode) + ").";
            return;
        // Reached only once the starts are used up; the status stays Failed and the note tells how
        // many starts were made.
        case install::ExitVerdict::Busy:
            result.note = meaning.note + " Se intentó " + std::to_string(result.starts) + " veces.";
            return;
        case install::ExitVerdict::Failure:
            result.note = failureNote(*result.exitCode);
            return;
        }
        return;
    }
}

} // namespace

// Linear scan: root and view must match exactly, and the key name matches without regard to ASCII
// case. An empty list gives false.
bool ListsEntry(const std::vector<UninstallEntry>& entries, const UninstallEntry& entry) {
    for (const UninstallEntry& listed : entries) {
        if (listed.root == entry.root && listed.view == entry.view &&
            formats::equalsIgnoringAsciiCase(listed.keyName, entry.keyName)) {
            return true;
        }
    }
    return false;
}

UninstallResult RunUninstall(const UninstallDecision& decision, const UninstallEntry& entry,
                             const UninstallOperations& operations,
                             const install::BusyRetry& busy) {
    UninstallResult result;
    // No operation is called here: status stays Failed, starts stays 0, and commandLine stays
    // empty.
    if (decision.way == UninstallWay::NeedsAPerson) {
        result.note = std::string(kNeedsAPersonNote) + ".";
        return result;
    }
    startUninstaller(decision, operations, busy, result);
    // stillListed runs only after an Uninstalled status, so NotInstalled and failures never read
    // the registry. A success with a restart pending is also failed when its entry remains, and
    // restartPending is cleared so the result does not claim both; exitCode and commandLine are
    // kept.
    if (result.status == UninstallStatus::Uninstalled && operations.stillListed(entry)) {
        result.status = UninstallStatus::Failed;
        result.restartPending = false;
        result.note = std::string(kStillInstalledNote) + ".";
    }
    return result;
}

} // namespace quenvo::uninstall
