/*
 * Names, creates, lists and prunes the run reports in one folder. parseName is the single test of
 * a report name, and reportsOldestFirst uses it to gather the matching regular files, sorted by
 * stamp and then by counter. ReserveReportFile builds names from a start time and tries numbered
 * names until one can be created. RemoveOldReports and ReportsNewestFirst both work from the
 * sorted list, so files with other names are never listed or removed.
 */
#include "core/report/report_folder.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

namespace quenvo::report {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNameStart = "quenvo-report-";
constexpr std::string_view kNameEnd = ".json";
constexpr std::string_view kStampShape = "00000000-000000";
constexpr std::size_t kMaxCounterDigits = 9;
// Names taken in the same second by other runs: far more than can start in one.
constexpr unsigned kMaxAttempts = 1000;

struct ReportName {
    std::string stamp;
    // 1 for the name without a number.
    std::uint64_t counter = 1;
};

// Accepts only kNameStart, a stamp shaped like kStampShape (each '0' a digit, every other
// character itself), an optional counter, then kNameEnd. Example:
// "quenvo-report-20261217-235905-2.json" gives stamp "20261217-235905" and counter 2, and the same
// name without "-2" gives counter 1.
std::optional<ReportName> parseName(std::string_view name) {
    if (!name.starts_with(kNameStart) || !name.ends_with(kNameEnd)) {
        return std::nullopt;
    }
    name.remove_prefix(kNameStart.size());
    name.remove_suffix(kNameEnd.size());
    if (name.size() < kStampShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kStampShape.size(); ++i) {
        const bool digitWanted = kStampShape[i] == '0';
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (digitWanted != digit || (!digit && name[i] != kStampShape[i])) {
            return std::nullopt;
        }
    }
    ReportName parsed{std::string(name.substr(0, kStampShape.size())), 1};
    if (name.size() == kStampShape.size()) {
        return parsed;
    }
    const std::string_view counter = name.substr(kStampShape.size());
    // The counter is a dash and one to kMaxCounterDigits digits with no leading zero, so each
    // number has one spelling, and nine digits cannot overflow the 64-bit value.
    if (counter.size() < 2 || counter.size() > kMaxCounterDigits + 1 || counter[0] != '-' ||
        counter[1] == '0') {
        return std::nullopt;
    }
    parsed.counter = 0;
    for (const char c : counter.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        parsed.counter = parsed.counter * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // "-1" would be a second name for the plain one.
    return parsed.counter >= 2 ? std::optional(parsed) : std::nullopt;
}

// An empty folder stays empty, which leaves the name relative to the current directory.
std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder.push_back(platform::pathSeparator());
    }
    return folder;
}

// The reports in the folder with their parsed names, oldest first.
std::vector<std::pair<ReportName, fs::path>> reportsOldestFirst(const std::string& folder) {
    std::vector<std::pair<ReportName, fs::path>> reports;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code statusError;
        // Uses the entry's own type, not a link's target, and skips it when the type cannot be
        // read, so links and folders are never listed.
        if (it->symlink_status(statusError).type() != fs::file_type::regular) {
            continue;
        }
        if (std::optional<ReportName> parsed = parseName(it->path().filename().string())) {
            reports.emplace_back(std::move(*parsed), it->path());
        }
    }
    // The stamp is fixed-width digits, so comparing it as text orders it by time, and the counter
    // then puts the plain name (1) before "-2" and "-3".
    std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.stamp, a.first.counter) < std::tie(b.first.stamp, b.first.counter);
    });
    return reports;
}

} // namespace

bool IsReportFileName(std::string_view fileName) {
    return parseName(fileName).has_value();
}

std::optional<std::string> ReserveReportFile(const std::string& folder, std::time_t start) {
    std::tm local{};
    // When local time cannot be had, a zeroed date still gives a name of the right shape.
    if (!platform::localTime(start, local)) {
        local = std::tm{};
    }
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
    const std::string base = withSeparator(folder) + std::string(kNameStart) + stamp.data();
    for (unsigned counter = 1; counter <= kMaxAttempts; ++counter) {
        const std::string candidate =
            base + (counter == 1 ? std::string() : "-" + std::to_string(counter)) +
            std::string(kNameEnd);
        // Only the path is kept: the handle is closed at once, and the empty file holds the name.
        if (std::optional<platform::NewFile> created = platform::createNewFile(candidate)) {
            std::fclose(created->file);
            return created->path;
        }
        // Only a name in use is worth another number.
        std::error_code error;
        // If creation failed and nothing exists under the candidate, the cause was not a taken
        // name, and a higher number would fail the same way.
        if (fs::symlink_status(fs::path(candidate), error).type() == fs::file_type::not_found) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void RemoveOldReports(const std::string& folder, const std::string& own, std::size_t keep) {
    std::vector<std::pair<ReportName, fs::path>> reports = reportsOldestFirst(folder);
    const fs::path ownName = fs::path(own).filename();
    // The own report is matched by file name alone and set aside, so it is never removed, whatever
    // its place in the order.
    std::erase_if(reports,
                  [&ownName](const auto& report) { return report.second.filename() == ownName; });
    // The run's own report is one of those kept, also when the clock went back.
    const std::size_t othersKept = keep > 0 ? keep - 1 : 0;
    if (reports.size() <= othersKept) {
        return;
    }
    // Example: with keep 30 and 35 other reports, othersKept is 29 and excess is 6, so the six
    // oldest go and 29 remain beside the own report. With keep 0, every other report goes.
    const std::size_t excess = reports.size() - othersKept;
    std::error_code error;
    for (std::size_t i = 0; i < excess; ++i) {
        // A failed removal is ignored, and the loop goes on to the next report.
        fs::remove(reports[i].second, error);
    }
}

std::vector<std::string> ReportsNewestFirst(const std::string& folder) {
    std::vector<std::string> paths;
    const std::vector<std::pair<ReportName, fs::path>> reports = reportsOldestFirst(folder);
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
        paths.push_back(it->second.string());
    }
    return paths;
}

} // namespace quenvo::report
