/*
 * Puts a policy into words for the run log, and answers whether the policy excludes a file name.
 * PolicyLogLines names each value the policy sets, in a fixed order and with the table's names. It
 * then copies the problems the reader recorded, so the log shows what applies and what was left
 * out.
 */
#include "core/policy/policy.h"

#include "platform/formats/ascii_text.h"

namespace quenvo {

// This is a linear scan. The reader adds a name only when this returns false, so the list never
// holds two names that differ only in letter case.
bool Policy::excludes(std::string_view file) const {
    for (const std::string& excluded : excludedApplications) {
        if (formats::equalsIgnoringAsciiCase(excluded, file)) {
            return true;
        }
    }
    return false;
}

namespace {

// Joins the names with commas: {"a.exe", "b.exe"} gives "a.exe, b.exe".
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        out += (out.empty() ? "" : ", ") + text;
    }
    return out;
}

// Gives the word the policy itself takes for each action, so a logged line reads like the setting
// that made it.
const char* runningWord(RunningApplicationsAction action) {
    switch (action) {
    case RunningApplicationsAction::Close:
        return "close";
    case RunningApplicationsAction::Ask:
        return "ask";
    case RunningApplicationsAction::Skip:
        break;
    }
    return "skip";
}

} // namespace

std::vector<std::string> PolicyLogLines(const Policy& policy) {
    std::vector<std::string> lines;
    // Every line shares one prefix, so the policy lines can be picked out of the run log.
    const auto set = [&lines](std::string_view name, const std::string& value) {
        lines.push_back("Directiva de la organización: " + std::string(name) + " = " + value);
    };
    if (policy.catalogUrl) {
        set("CatalogUrl", *policy.catalogUrl);
    }
    if (policy.source) {
        set("Source", *policy.source);
    }
    if (policy.installerTimeout) {
        set("InstallerTimeout", std::to_string(policy.installerTimeout->count()));
    }
    if (policy.maxDeferrals) {
        set("MaxDeferrals", std::to_string(*policy.maxDeferrals));
    }
    if (policy.runningApplications) {
        set("RunningApplications", runningWord(*policy.runningApplications));
    }
    if (policy.rebootPendingAction) {
        set("RebootPendingAction",
            policy.stopsWhileRestartPending() ? std::string("stop") : std::string("continue"));
    }
    if (!policy.excludedApplications.empty()) {
        set("ExcludedApplications", joined(policy.excludedApplications));
    }
    if (policy.allowSkipVersion) {
        set("AllowSkipVersion", *policy.allowSkipVersion ? "1" : "0");
    }
    // Problems come after the values that apply, each already worded by the reader.
    lines.insert(lines.end(), policy.problems.begin(), policy.problems.end());
    return lines;
}

} // namespace quenvo
