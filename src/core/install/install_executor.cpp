#include "core/install/install_executor.h"

#include "core/install/exit_codes.h"
#include "core/jobs/install_job.h"
#include "platform/formats/command_line.h"

#include <thread>

namespace quenvo::install {

namespace {

// Starts the plan's program until it ends with something other than "busy", or the starts
// are used up.
void startProgram(const ProgramStart& start, const InstallOperations& operations,
                  const BusyRetry& busy, InstallResult& result) {
    result.commandLine = formats::buildCommandLine(start.program, start.parameters);
    for (;;) {
        ++result.starts;
        const std::optional<int> exitCode =
            operations.startProgramAndWait(start.program, start.parameters);
        if (!exitCode) {
            result.status = kStatusError;
            result.note = kCouldNotStartNote;
            return;
        }
        // Windows' codes are unsigned 32-bit numbers; a crash's 0xC0000005 arrives negative.
        result.exitCode = static_cast<std::uint32_t>(*exitCode);
        const ExitClassification meaning = ClassifyExitCode(*result.exitCode);
        if (meaning.verdict == ExitVerdict::Busy && result.starts < busy.maxStarts) {
            if (busy.wait) {
                busy.wait(busy.busyWait);
            } else {
                std::this_thread::sleep_for(busy.busyWait);
            }
            continue;
        }
        const bool succeeded = meaning.verdict == ExitVerdict::Success ||
                               meaning.verdict == ExitVerdict::SuccessRestartPending;
        result.status = succeeded ? kStatusSuccess : kStatusError;
        result.restartPending = meaning.verdict == ExitVerdict::SuccessRestartPending;
        result.note = meaning.note;
        if (meaning.verdict == ExitVerdict::Busy) {
            result.note += " Se intentó " + std::to_string(result.starts) + " veces.";
        }
        return;
    }
}

} // namespace

InstallResult ExecuteInstallPlan(const InstallPlan& plan, const InstallOperations& operations,
                                 const std::function<void(const InstallResult&)>& reportResult,
                                 const BusyRetry& busy) {
    InstallResult result;
    const auto finish = [&](std::string_view word) {
        if (result.status.empty()) {
            result.status = std::string(word);
        }
        if (reportResult) {
            reportResult(result);
        }
        return result;
    };
    if (plan.createFolder) {
        operations.createFolder(*plan.createFolder);
    }
    if (plan.extract && !operations.extractArchive(plan.extract->archive, plan.extract->folder)) {
        return finish(kStatusError);
    }
    if (plan.copy && !operations.forceCopyFile(plan.copy->source, plan.copy->target)) {
        return finish(kStatusError);
    }
    if (plan.start) {
        startProgram(*plan.start, operations, busy, result);
        if (result.status != kStatusSuccess) {
            return finish(kStatusError);
        }
    }
    finish(kStatusSuccess);
    if (plan.shortcut) {
        operations.createShortcut(*plan.shortcut);
    }
    return result;
}

} // namespace quenvo::install
