// An administrator's policy for the store: values that Group Policy or a management tool
// writes under HKLM\Software\Policies\Lumbrix\Quenvo on Windows, or that
// /etc/quenvo/policy.json holds elsewhere. A value the policy sets wins over the environment
// and the command line. Read once per run, in each program's main; plain data after that.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

// The registry type a policy value has: REG_SZ, REG_DWORD or REG_MULTI_SZ. In the policy
// file: a string, a whole number, an array of strings.
enum class PolicyValueType { Text, Dword, TextList };

struct PolicyValueSpec {
    std::string_view name;
    PolicyValueType type;
};

// Every value the store reads, with its type. The readers go through this table, and the
// administrative template shipped with the store is checked against it.
inline constexpr std::array<PolicyValueSpec, 8> kPolicyValues{{
    {"CatalogUrl", PolicyValueType::Text},
    {"Source", PolicyValueType::Text},
    {"InstallerTimeout", PolicyValueType::Dword},
    {"MaxDeferrals", PolicyValueType::Dword},
    {"RunningApplications", PolicyValueType::Text},
    {"RebootPendingAction", PolicyValueType::Text},
    {"ExcludedApplications", PolicyValueType::TextList},
    {"AllowSkipVersion", PolicyValueType::Dword},
}};

// The key under HKEY_LOCAL_MACHINE that holds the policy on Windows.
inline constexpr std::string_view kPolicyKey = "Software\\Policies\\Lumbrix\\Quenvo";

// The largest values accepted: an installer limit as the command line takes it (about 31
// years), and deferrals far beyond any schedule's need.
inline constexpr std::uint32_t kMaxPolicyInstallerTimeout = 999999999;
inline constexpr std::uint32_t kMaxPolicyDeferrals = 1000;
// How many runs may put off an application whose programs are running, when the policy
// does not say.
inline constexpr std::uint32_t kDefaultMaxDeferrals = 5;

// What a run does with an application whose programs are running.
enum class RunningApplicationsAction { Skip, Close, Ask };
// What a run does when the machine waits for a restart.
enum class RebootPendingAction { Continue, Stop };

// What the window says where a policy fixes a control.
inline constexpr std::string_view kManagedByOrganisation = "Administrado por su organización";

struct Policy {
    std::optional<std::string> catalogUrl;
    std::optional<std::string> source;
    // Zero: no limit.
    std::optional<std::chrono::seconds> installerTimeout;
    std::optional<std::uint32_t> maxDeferrals;
    std::optional<RunningApplicationsAction> runningApplications;
    std::optional<RebootPendingAction> rebootPendingAction;
    // Catalogue file names never installed or updated.
    std::vector<std::string> excludedApplications;
    std::optional<bool> allowSkipVersion;
    // The values that were ignored, each named with why, in Spanish: for the run log.
    std::vector<std::string> problems;

    // Whether the policy keeps the application with this catalogue file name from being
    // installed or updated (ASCII letter case ignored, as file names on Windows).
    bool excludes(std::string_view file) const;
    // Whether users may skip a version or stop looking for updates (the default).
    bool skipVersionAllowed() const { return allowSkipVersion.value_or(true); }
    // Whether a run stops, installing nothing, while a restart is pending.
    bool stopsWhileRestartPending() const {
        return rebootPendingAction == RebootPendingAction::Stop;
    }
    std::uint32_t deferralsAllowed() const { return maxDeferrals.value_or(kDefaultMaxDeferrals); }
    RunningApplicationsAction runningApplicationsAction() const {
        return runningApplications.value_or(RunningApplicationsAction::Skip);
    }
};

// The lines the run log gets about a policy: each value it sets, then each one ignored.
std::vector<std::string> PolicyLogLines(const Policy& policy);

} // namespace quenvo
