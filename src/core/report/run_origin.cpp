/*
 * Formats a time point as RFC 3339 in UTC and writes a run's origin as JSON members.
 * AppendRunOriginMembers writes the comma before each member, so it must follow a member already
 * written.
 */
#include "core/report/run_origin.h"

#include "core/common/json_text.h"

#include <array>
#include <cstdio>

namespace quenvo::report {

std::string Rfc3339Utc(std::chrono::system_clock::time_point when) {
    // The civil calendar of the C++ library: no call into the system's time zone tables.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    // floor, unlike a plain cast, keeps times before the epoch on the right day and the time of
    // day non-negative.
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{seconds - day};
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text.data();
}

void AppendRunOriginMembers(std::string& out, const RunOrigin& origin, std::string_view indent) {
    // Each member is written as `,\n`, the indent, the quoted key, `: ` and the quoted value.
    const auto member = [&](std::string_view key, std::string_view value) {
        out += ",\n";
        out += indent;
        AppendJsonString(out, key);
        out += ": ";
        AppendJsonString(out, value);
    };
    member("machine", origin.machine);
    member("time", origin.time);
    member("storeVersion", origin.storeVersion);
    if (!origin.prefix.empty()) {
        member("prefix", origin.prefix);
    }
}

} // namespace quenvo::report
