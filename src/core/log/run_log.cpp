#include "core/log/run_log.h"

#include "core/net/address_display.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace quenvo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNameStart = "quenvo-";
constexpr std::string_view kNameEnd = ".log";
// "YYYY-MM-DD_HH-MM-SS": the positions of the digits' separators.
constexpr std::string_view kNameStampShape = "0000-00-00_00-00-00";
constexpr std::size_t kMaxCounterDigits = 9;
// Names taken in the same second by other runs; far more than can start in one.
constexpr unsigned kMaxAttempts = 1000;

struct LogName {
    std::string stamp;
    std::uint64_t counter = 0;
};

std::optional<LogName> parseLogName(std::string_view name) {
    if (!name.starts_with(kNameStart) || !name.ends_with(kNameEnd)) {
        return std::nullopt;
    }
    name.remove_prefix(kNameStart.size());
    name.remove_suffix(kNameEnd.size());
    if (name.size() < kNameStampShape.size() + 2 || name[kNameStampShape.size()] != '-') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kNameStampShape.size(); ++i) {
        const bool digitWanted = kNameStampShape[i] == '0';
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (digitWanted != digit || (!digit && name[i] != kNameStampShape[i])) {
            return std::nullopt;
        }
    }
    const std::string_view counter = name.substr(kNameStampShape.size() + 1);
    if (counter.empty() || counter.size() > kMaxCounterDigits || counter.front() == '0') {
        return std::nullopt;
    }
    LogName parsed{std::string(name.substr(0, kNameStampShape.size())), 0};
    for (const char c : counter) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        parsed.counter = parsed.counter * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return parsed;
}

std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder.push_back(platform::pathSeparator());
    }
    return folder;
}

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<RunLog>& currentLog() {
    static std::shared_ptr<RunLog> log;
    return log;
}

} // namespace

bool IsRunLogName(std::string_view fileName) {
    return parseLogName(fileName).has_value();
}

RunLog::RunLog(const std::string& folder, Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::time(nullptr); })) {
    if (folder.empty()) {
        return;
    }
    try {
        const std::string base =
            withSeparator(folder) + std::string(kNameStart) + stamp("%Y-%m-%d_%H-%M-%S") + "-";
        for (unsigned counter = 1; counter <= kMaxAttempts; ++counter) {
            const std::string candidate = base + std::to_string(counter) + std::string(kNameEnd);
            if (std::optional<platform::NewFile> created = platform::createNewFile(candidate)) {
                file_ = created->file;
                path_ = created->path;
                break;
            }
            // Only a name in use is worth another number; any other failure (a missing or
            // closed folder) would fail the same way again.
            std::error_code error;
            if (fs::symlink_status(candidate, error).type() == fs::file_type::not_found) {
                break;
            }
        }
        if (file_ != nullptr) {
            removeOldRuns(folder);
        }
    } catch (const std::exception&) {
        // A store without a log is still a store: whatever failed, the run goes on.
    }
}

RunLog::~RunLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::string RunLog::stamp(const char* format) const {
    std::tm local{};
    if (!platform::localTime(clock_(), local)) {
        // Still a stamp of the same shape, so that the name keeps sorting with the others.
        local = std::tm{};
    }
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), format, &local);
    return text.data();
}

void RunLog::write(std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    try {
        std::string line;
        line.reserve(text.size() + 21);
        const std::lock_guard lock(mutex_);
        // Stamped under the lock, so that the stamps follow the order of the lines.
        line += stamp("%Y-%m-%d %H:%M:%S");
        line += ' ';
        // An address's user name and password stay out of the file, whoever wrote the line.
        for (const char c : net::WithoutUserInfoInText(text)) {
            line += (c == '\n' || c == '\r') ? ' ' : c;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    } catch (const std::exception&) {
        // Out of memory for one line: the line is lost, the run is not.
    }
}

void RunLog::removeOldRuns(const std::string& folder) const {
    const std::string ownName = fs::path(path_).filename().string();
    std::vector<std::pair<LogName, fs::path>> older;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Links and folders are never runs of ours, whatever their names.
        if (it->symlink_status(error).type() != fs::file_type::regular) {
            continue;
        }
        const std::string name = it->path().filename().string();
        if (name == ownName) {
            continue;
        }
        if (std::optional<LogName> parsed = parseLogName(name)) {
            older.emplace_back(std::move(*parsed), it->path());
        }
    }
    // Kept as well when the clock went back: the run that is starting keeps its own log.
    if (older.size() < kKeptRuns) {
        return;
    }
    std::sort(older.begin(), older.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.stamp, a.first.counter) < std::tie(b.first.stamp, b.first.counter);
    });
    const std::size_t excess = older.size() - (kKeptRuns - 1);
    for (std::size_t i = 0; i < excess; ++i) {
        fs::remove(older[i].second, error);
    }
}

void SetCurrentRunLog(std::shared_ptr<RunLog> log) {
    const std::lock_guard lock(currentMutex());
    currentLog().swap(log);
    // The previous log closes when its last holder lets it go: a writer that took it before
    // the swap finishes its line first.
}

std::shared_ptr<RunLog> CurrentRunLog() {
    const std::lock_guard lock(currentMutex());
    return currentLog();
}

void LogLine(std::string_view text) {
    if (const std::shared_ptr<RunLog> log = CurrentRunLog()) {
        log->write(text);
    }
}

} // namespace quenvo
