// The fleet seen at once: the newest report and the newest list of every machine (a host,
// and where it manages several Wine prefixes, each prefix) read together into a grid of
// machines and applications, with the counts that sum it up. Files that could not be read
// are kept by name with the reason, so that the page can say which.
#pragma once

#include "core/report/fleet_documents.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::report {

inline constexpr const char* kFleetFormat = "quenvo-fleet";
inline constexpr int kFleetFormatVersion = 1;

// From best to worst as a column sorts them; Unknown: nothing read says anything about it.
enum class CellState { Current, UpdateAvailable, Failed, Deferred, NotInstalled, Unknown };
inline constexpr std::size_t kCellStateCount = 6;

// "current", "update-available", "failed", "deferred", "not-installed", "unknown".
std::string CellStateName(CellState state);

struct FleetCell {
    CellState state = CellState::Unknown;
    std::string installedVersion;
    // Why it failed or waits, as the run reported it.
    std::string message;
    std::optional<std::uint32_t> exitCode;
    std::vector<std::string> runningPrograms;
};

struct FleetMachine {
    std::string machine;
    // Empty where the machine manages no prefix.
    std::string prefix;
    std::string storeVersion;
    bool hasList = false;
    std::string listTime;
    bool hasReport = false;
    // The last run, from its report.
    std::string reportTime;
    std::string command;
    std::string outcome;
    std::optional<std::int64_t> exitCode;
    bool restartNeeded = false;
    // One per application of the fleet, in its order.
    std::vector<FleetCell> cells;
};

struct FleetApplication {
    std::string name;
    std::string file;
    // The catalogue's version, from the newest list that names it.
    std::string latestVersion;
    // Machines per state, indexed by CellState.
    std::array<int, kCellStateCount> machines{};
};

// Machines may count in several of behind, failed, restart and deferred; a machine is
// current when it counts in none.
struct FleetSummary {
    int machines = 0;
    int applications = 0;
    int current = 0;
    int behind = 0;
    int failed = 0;
    int restartNeeded = 0;
    int deferred = 0;
};

struct UnreadInput {
    std::string source;
    std::string reason;
};

struct Fleet {
    // Sorted by machine, then prefix.
    std::vector<FleetMachine> machines;
    // In the order the catalogue gives them, as the machines' documents list them.
    std::vector<FleetApplication> applications;
    std::vector<UnreadInput> unread;
    FleetSummary summary;
};

// Collects documents one at a time, so that only the newest of each kind per machine stays
// in memory, then builds the fleet.
class FleetBuilder {
  public:
    FleetBuilder();
    ~FleetBuilder();
    FleetBuilder(const FleetBuilder&) = delete;
    FleetBuilder& operator=(const FleetBuilder&) = delete;

    // `source` names the file in the page; `text` is what it holds.
    void add(const std::string& source, std::string_view text);
    void addUnread(const std::string& source, const std::string& reason);
    Fleet build() const;

  private:
    struct Kept {
        std::optional<FleetDocument> list;
        std::optional<FleetDocument> report;
    };
    // By machine and prefix.
    std::map<std::pair<std::string, std::string>, Kept> machines_;
    std::vector<UnreadInput> unread_;
    // One parser for every document: its buffers are reused.
    std::unique_ptr<simdjson::dom::parser> parser_;
};

} // namespace quenvo::report
