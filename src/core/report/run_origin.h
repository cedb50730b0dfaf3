// Whose a machine-readable document is: the machine, when it was written, the store's version
// and, where the store manages a Wine prefix, which one (one host may keep several). Reports
// and lists carry it so that a reader of many can tell them apart and keep the newest.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quenvo::report {

struct RunOrigin {
    // The host name.
    std::string machine;
    // RFC 3339 in UTC, to the second ("2026-12-17T23:59:05Z").
    std::string time;
    std::string storeVersion;
    // The managed prefix's path; empty where there is none (Windows).
    std::string prefix;
};

std::string Rfc3339Utc(std::chrono::system_clock::time_point when);

// Appends the origin's members as `,\n<indent>"machine": ...`, one per member, "prefix" only
// when there is one.
void AppendRunOriginMembers(std::string& out, const RunOrigin& origin, std::string_view indent);

} // namespace quenvo::report
