/*
 * Turns a RunReport into the report's JSON by hand, with members in a fixed order and indentation,
 * and derives the run's exit code and overall outcome from its applications. RunReportJson calls
 * RunExitCode and OverallOutcome, so the written "exitCode" and "outcome" agree. appendMember
 * writes only the indent, the key and ": ", and the caller writes the value and the ",\n" before
 * the next member.
 */
#include "core/report/run_report.h"

#include "core/common/json_text.h"
#include "core/net/address_display.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quenvo::report {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRestartNeeded = 3010;

// Seconds to the millisecond, with a point whatever the locale: deployment tools parse it.
void appendSeconds(std::string& out, double seconds) {
    // NaN, infinite and negative durations are written as 0.
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    std::array<char, 64> buffer{};
    // Fixed notation with three decimals, so 1.23456 becomes "1.235". A value too long for the
    // buffer fails here and is written as "0".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                            std::chars_format::fixed, 3);
    if (error != std::errc()) {
        out += "0";
        return;
    }
    out.append(buffer.data(), end);
}

void appendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void appendMember(std::string& out, std::string_view indent, std::string_view key) {
    out += indent;
    AppendJsonString(out, key);
    out += ": ";
}

void appendApplication(std::string& out, const ApplicationReport& application) {
    constexpr std::string_view kIndent = "      ";
    out += "    {\n";
    appendMember(out, kIndent, "name");
    AppendJsonString(out, application.name);
    out += ",\n";
    appendMember(out, kIndent, "file");
    AppendJsonString(out, application.file);
    out += ",\n";
    appendMember(out, kIndent, "kind");
    AppendJsonString(out, application.kind);
    out += ",\n";
    appendMember(out, kIndent, "outcome");
    AppendJsonString(out, OutcomeName(application.outcome));
    out += ",\n";
    appendMember(out, kIndent, "exitCode");
    // A missing exit code is written as null, not 0.
    out += application.exitCode ? std::to_string(*application.exitCode) : "null";
    out += ",\n";
    appendMember(out, kIndent, "restartNeeded");
    appendBool(out, application.restartNeeded);
    out += ",\n";
    appendMember(out, kIndent, "timedOut");
    appendBool(out, application.timedOut);
    out += ",\n";
    appendMember(out, kIndent, "bytes");
    out += std::to_string(application.bytes);
    out += ",\n";
    appendMember(out, kIndent, "verified");
    appendBool(out, application.verified);
    out += ",\n";
    appendMember(out, kIndent, "downloadSeconds");
    appendSeconds(out, application.downloadSeconds);
    out += ",\n";
    appendMember(out, kIndent, "installSeconds");
    appendSeconds(out, application.installSeconds);
    out += ",\n";
    appendMember(out, kIndent, "message");
    AppendJsonString(out, net::WithoutUserInfoInText(application.message));
    out += ",\n";
    appendMember(out, kIndent, "source");
    // An empty source is written as null rather than an empty string.
    if (application.source.empty()) {
        out += "null";
    } else {
        AppendJsonString(out, application.source);
    }
    out += ",\n";
    appendMember(out, kIndent, "mirrorNote");
    AppendJsonString(out, net::WithoutUserInfoInText(application.mirrorNote));
    out += "\n    }";
}

} // namespace

int RunExitCode(const RunReport& run) {
    // A stop code wins over every application, even when it is 0.
    if (run.stoppedWith) {
        return *run.stoppedWith;
    }
    bool restart = false;
    for (const ApplicationReport& application : run.applications) {
        // Returns at the first failure without looking further. Example: [installed with restart,
        // failed] gives 1, and [installed with restart, up-to-date] gives 3010.
        if (application.outcome == Outcome::Failed) {
            return kExitFailed;
        }
        restart = restart || application.restartNeeded;
    }
    return restart ? kExitRestartNeeded : kExitDone;
}

std::string OverallOutcome(const RunReport& run) {
    switch (RunExitCode(run)) {
    case kExitDone:
        return "done";
    case kExitRestartNeeded:
        return "done-restart-needed";
    // Every code other than 0 and 3010 reads "failed", including a stop code from stoppedWith. A
    // stop code of 0 reads "done".
    default:
        return "failed";
    }
}

std::string OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Installed:
        return "installed";
    case Outcome::Failed:
        return "failed";
    case Outcome::UpToDate:
        return "up-to-date";
    case Outcome::Skipped:
        return "skipped";
    case Outcome::Downloaded:
        return "downloaded";
    case Outcome::WouldInstall:
        return "would-install";
    case Outcome::Uninstalled:
        return "uninstalled";
    case Outcome::NotInstalled:
        return "not-installed";
    case Outcome::WouldUninstall:
        return "would-uninstall";
    case Outcome::Excluded:
        return "excluded";
    }
    // Reached only for a value outside the enumerators.
    return "skipped";
}

std::string RunReportJson(const RunReport& run) {
    constexpr std::string_view kIndent = "  ";
    std::string out = "{\n";
    appendMember(out, kIndent, "format");
    AppendJsonString(out, kRunReportFormat);
    out += ",\n";
    appendMember(out, kIndent, "version");
    out += std::to_string(kRunReportFormatVersion);
    // The origin's members start with their own comma, so they must come right after "version",
    // which is written without one.
    AppendRunOriginMembers(out, run.origin, kIndent);
    out += ",\n";
    appendMember(out, kIndent, "command");
    AppendJsonString(out, run.command);
    out += ",\n";
    appendMember(out, kIndent, "dryRun");
    appendBool(out, run.dryRun);
    out += ",\n";
    appendMember(out, kIndent, "outcome");
    AppendJsonString(out, OverallOutcome(run));
    out += ",\n";
    appendMember(out, kIndent, "exitCode");
    out += std::to_string(RunExitCode(run));
    out += ",\n";
    appendMember(out, kIndent, "lastGoodCatalogue");
    appendBool(out, run.lastGoodCatalogue);
    out += ",\n";
    appendMember(out, kIndent, "restartPendingBefore");
    appendBool(out, run.restartPendingBefore);
    out += ",\n";
    appendMember(out, kIndent, "message");
    AppendJsonString(out, run.message);
    out += ",\n";
    appendMember(out, kIndent, "applications");
    // No applications give "[]" on the member's own line instead of an opened list.
    if (run.applications.empty()) {
        out += "[]\n}\n";
        return out;
    }
    out += "[\n";
    for (std::size_t i = 0; i < run.applications.size(); ++i) {
        appendApplication(out, run.applications[i]);
        // Every entry but the last is followed by a comma.
        out += i + 1 < run.applications.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

} // namespace quenvo::report
