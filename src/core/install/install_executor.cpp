#include "core/install/install_executor.h"

#include "core/install/exit_codes.h"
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
        const platform::ProgramEnd end =
            operations.startProgramAndWait(start.program, start.parameters);
        if (end.timedOut) {
            result.status = JobStatus::Failed;
            result.timedOut = true;
            result.note = TimedOutNote(end.stoppedAfter);
            return;
        }
        const std::optional<int>& exitCode = end.exitCode;
        if (!exitCode) {
            result.status = JobStatus::Failed;
            result.note = kCouldNotStartNote;
            if (!end.startProblem.empty()) {
                result.note += " " + end.startProblem;
            }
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
        result.status = succeeded ? JobStatus::Succeeded : JobStatus::Failed;
        result.restartPending = meaning.verdict == ExitVerdict::SuccessRestartPending;
        result.note = meaning.note;
        if (meaning.verdict == ExitVerdict::Busy) {
            result.note += " Se intentó " + std::to_string(result.starts) + " veces.";
        }
        return;
    }
}

} // namespace

std::string TimedOutNote(std::chrono::seconds limit) {
    return "El instalador no terminó en " + std::to_string(limit.count()) + " s y se detuvo";
}

void UsePackageAt(InstallPlan& plan, const std::string& package, const std::string& path) {
    if (package == path) {
        return;
    }
    if (plan.extract && plan.extract->archive == package) {
        plan.extract->archive = path;
    }
    if (plan.copy && plan.copy->source == package) {
        plan.copy->source = path;
    }
    if (plan.start) {
        if (plan.start->program == package) {
            plan.start->program = path;
        }
        // msiexec names the package among its parameters.
        const std::string quoted = "\"" + package + "\"";
        if (const std::size_t at = plan.start->parameters.find(quoted); at != std::string::npos) {
            plan.start->parameters.replace(at, quoted.size(), "\"" + path + "\"");
        }
    }
    plan.package = path;
}

InstallResult ExecuteInstallPlan(const InstallPlan& plan, const InstallOperations& operations,
                                 const std::function<void(const InstallResult&)>& reportResult,
                                 const BusyRetry& busy) {
    InstallResult result;
    // A started program has decided the status already, and finish repeats it.
    const auto finish = [&](JobStatus status) {
        result.status = status;
        if (reportResult) {
            reportResult(result);
        }
        return result;
    };
    // The plan as carried out: with the held or copied package in place of the download.
    InstallPlan used = plan;
    std::unique_ptr<VerifiedUse> package;
    if (operations.useVerified && !plan.package.empty()) {
        package = operations.useVerified(plan.package);
        if (!package) {
            result.note = kChangedAfterCheckNote;
            return finish(JobStatus::Failed);
        }
        UsePackageAt(used, plan.package, package->path());
    }
    if (used.createFolder) {
        operations.createFolder(*used.createFolder);
    }
    // An archive holding a setup program: its files go into a private folder of their own,
    // where nobody else can put a file beside the program or change one, and are held
    // there, as they were written, until the program has ended.
    std::optional<ExtractedHolds> extracted;
    std::vector<std::string> placedFiles;
    if (used.extract && used.start) {
        const std::optional<ExtractedSetup> setup =
            operations.extractSetup(used.extract->archive, used.extract->folder);
        if (!setup) {
            return finish(JobStatus::Failed);
        }
        if (used.start->program.starts_with(used.extract->folder)) {
            used.start->program =
                setup->folder + used.start->program.substr(used.extract->folder.size());
        }
        extracted = HoldExtractedFiles(setup->files);
        if (!extracted) {
            result.note = kChangedAfterCheckNote;
            return finish(JobStatus::Failed);
        }
    } else if (used.extract) {
        std::optional<std::vector<std::string>> written =
            operations.extractArchive(used.extract->archive, used.extract->folder);
        if (!written) {
            return finish(JobStatus::Failed);
        }
        placedFiles = std::move(*written);
    }
    if (used.copy) {
        if (!operations.forceCopyFile(used.copy->source, used.copy->target)) {
            return finish(JobStatus::Failed);
        }
        placedFiles.push_back(used.copy->target);
    }
    if (used.start) {
        startProgram(*used.start, operations, busy, result);
        if (result.status != JobStatus::Succeeded) {
            return finish(JobStatus::Failed);
        }
    }
    extracted.reset();
    package.reset();
    finish(JobStatus::Succeeded);
    if (plan.shortcut) {
        // Only a portable program gets a link; what it placed is remembered so that it can
        // be recognised and removed later without touching anything else.
        result.placed.folder = plan.shortcut->workingFolder;
        result.placed.files = std::move(placedFiles);
        if (std::optional<std::string> link = operations.createShortcut(*plan.shortcut)) {
            result.placed.files.push_back(std::move(*link));
        }
    }
    return result;
}

} // namespace quenvo::install
