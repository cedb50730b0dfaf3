/*
 * Builds the text of the systemd service and timer, and reads a timer back into a Schedule. Each
 * path goes through quoted(), which first checks writableInUnit and then escapes the text; the
 * three public quoting functions differ only in which characters they also escape or refuse.
 * SystemdUnits checks that the paths are absolute, quotes them and assembles both files.
 * ScheduleOfTimer accepts only the exact OnCalendar form that OnCalendarValue writes and a
 * RandomizedDelaySec in whole minutes, so a timer that round-trips gives back an equal Schedule.
 */
#include "core/schedule/systemd_units.h"

#include <array>
#include <cstdint>

namespace quenvo::schedule {

namespace {

// These are systemd's day abbreviations, in the same Monday-first order as Weekday.
constexpr std::array<std::string_view, 7> kCalendarDays = {"Mon", "Tue", "Wed", "Thu",
                                                           "Fri", "Sat", "Sun"};

// True for text a unit file can hold on one line: UTF-8 without control characters.
bool writableInUnit(std::string_view text) {
    // The text is walked one character at a time, and the lead byte sets how many bytes that
    // character has. Stray continuation bytes, 0xc0, 0xc1 and anything from 0xf5 up are refused.
    // For example, "é" is c3 a9: length 2 and code point (0x03 << 6) | 0x29 = 0xe9, which is
    // accepted.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7f) {
            return false;
        }
        std::size_t length = 1;
        std::uint32_t point = lead;
        if (lead >= 0x80) {
            if (lead >= 0xc2 && lead <= 0xdf) {
                length = 2;
                point = lead & 0x1fU;
            } else if (lead >= 0xe0 && lead <= 0xef) {
                length = 3;
                point = lead & 0x0fU;
            } else if (lead >= 0xf0 && lead <= 0xf4) {
                length = 4;
                point = lead & 0x07U;
            } else {
                return false;
            }
            // A sequence cut off at the end of the text is refused rather than read past the end.
            if (i + length > text.size()) {
                return false;
            }
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xc0U) != 0x80) {
                    return false;
                }
                point = (point << 6U) | (next & 0x3fU);
            }
            // Overlong forms, surrogates and the C1 controls are refused as well.
            const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
            if (point < least || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff ||
                (point >= 0x80 && point <= 0x9f)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Each backslash or quote gets a backslash in front, '%' is doubled, and '$' is doubled only when
// dollarToo is set. For example, a%h$x quoted for an argument becomes "a%%h$$x".
std::optional<std::string> quoted(std::string_view text, bool dollarToo) {
    if (!writableInUnit(text)) {
        return std::nullopt;
    }
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        } else if (c == '%') {
            // A specifier otherwise: "%h" would become the home folder.
            out += '%';
        } else if (c == '$' && dollarToo) {
            // A variable otherwise: ExecStart= expands "$NAME".
            out += '$';
        }
        out += c;
    }
    out += '"';
    return out;
}

// This returns the value of the first line that begins with the key followed directly by '='.
// Nothing is trimmed, so "OnCalendar = x" does not match. The result is empty when no line
// matches.
std::string valueOf(std::string_view text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // Requiring '=' right after the key keeps "OnCalendarX=" from matching "OnCalendar".
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
        start = end + 1;
    }
    return {};
}

} // namespace

std::optional<std::string> QuotedArgument(std::string_view text) {
    return quoted(text, true);
}

std::optional<std::string> QuotedProgram(std::string_view text) {
    // A quote or a backslash is refused before quoting, since a program's name cannot hold either.
    if (text.find_first_of("\\\"") != std::string_view::npos) {
        return std::nullopt;
    }
    return quoted(text, false);
}

// The name and the value are quoted together as one word, so both get the same escaping.
std::optional<std::string> QuotedEnvironment(std::string_view name, std::string_view value) {
    std::string assignment(name);
    assignment += '=';
    assignment += value;
    return quoted(assignment, false);
}

// A weekly schedule on Friday at 03:00 gives "Fri *-*-* 03:00:00"; the seconds are always ":00".
std::string OnCalendarValue(const Schedule& schedule) {
    std::string value;
    if (schedule.frequency == Frequency::Weekly) {
        value = std::string(kCalendarDays.at(static_cast<std::size_t>(schedule.day))) + " ";
    }
    return value + "*-*-* " + TimeOfDayText(schedule) + ":00";
}

std::variant<UnitTexts, std::string> SystemdUnits(const Schedule& schedule,
                                                  const UnitPaths& paths) {
    // A leading '/' is the only test for an absolute path here, and it runs before any quoting.
    const std::pair<const std::string*, const char*> named[] = {
        {&paths.program, "el programa"},
        {&paths.prefix, "el prefijo de Wine"},
        {&paths.reportFolder, "la carpeta de informes"},
    };
    for (const auto& [path, what] : named) {
        if (path->empty() || path->front() != '/') {
            return std::string("la ruta de ") + what + " no es absoluta: «" + *path + "»";
        }
    }
    const std::optional<std::string> program = QuotedProgram(paths.program);
    const std::optional<std::string> reports = QuotedArgument(paths.reportFolder);
    const std::optional<std::string> prefix = QuotedEnvironment("WINEPREFIX", paths.prefix);
    // The quoted paths are checked in a fixed order (program, prefix, reports), and the first one
    // that fails is named.
    for (const auto& [word, what] :
         {std::pair{&program, "el programa"}, std::pair{&prefix, "el prefijo de Wine"},
          std::pair{&reports, "la carpeta de informes"}}) {
        if (!*word) {
            return std::string("la ruta de ") + what +
                   " tiene caracteres que una unidad de systemd no admite (de control, no UTF-8, "
                   "o comillas y barras inversas en el programa)";
        }
    }
    const std::string header = "# Escrito por «quenvo-cli schedule set»; «quenvo-cli schedule "
                               "remove» lo quita.\n";
    UnitTexts units;
    units.service = header;
    units.service += "[Unit]\n"
                     "Description=Quenvo: instala las actualizaciones de las aplicaciones\n"
                     "\n"
                     "[Service]\n"
                     "Type=oneshot\n";
    // The quoted prefix reaches the program as the WINEPREFIX environment variable.
    units.service += "Environment=" + *prefix + "\n";
    units.service += "ExecStart=" + *program + " upgrade --all --report-dir " + *reports + "\n";
    // 3010 (done, a restart is needed) arrives as its low 8 bits: a success all the same.
    units.service += "SuccessExitStatus=194\n";
    units.service += "TimeoutStartSec=" + std::to_string(kRunLimitHours) + "h\n";
    units.timer = header;
    units.timer += "[Unit]\n"
                   "Description=Quenvo: actualizaciones programadas\n"
                   "\n"
                   "[Timer]\n";
    units.timer += "OnCalendar=" + OnCalendarValue(schedule) + "\n";
    // The delay is written in seconds, so 30 minutes becomes RandomizedDelaySec=1800.
    units.timer += "RandomizedDelaySec=" + std::to_string(schedule.randomDelayMinutes * 60) + "\n";
    units.timer += "Persistent=true\n"
                   "\n"
                   "[Install]\n"
                   "WantedBy=timers.target\n";
    return units;
}

// A weekly calendar is recognised by a space at index 3. After the day and the space are removed,
// "Mon *-*-* 03:00:00" leaves "*-*-* 03:00:00", which is 6 + 8 = 14 characters, and its time is
// "03:00".
std::optional<Schedule> ScheduleOfTimer(std::string_view timer) {
    std::string calendar = valueOf(timer, "OnCalendar");
    Schedule schedule;
    if (calendar.size() > 3 && calendar[3] == ' ') {
        schedule.frequency = Frequency::Weekly;
        bool found = false;
        // The seven prefixes are all different, so at most one of them matches even though the
        // loop does not stop early.
        for (std::size_t i = 0; i < kCalendarDays.size(); ++i) {
            if (calendar.starts_with(kCalendarDays[i])) {
                schedule.day = static_cast<Weekday>(i);
                found = true;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        calendar.erase(0, 4);
    }
    constexpr std::string_view kEveryDay = "*-*-* ";
    if (!calendar.starts_with(kEveryDay) || calendar.size() != kEveryDay.size() + 8 ||
        !calendar.ends_with(":00")) {
        return std::nullopt;
    }
    const std::optional<std::pair<int, int>> time =
        ParseTimeOfDay(std::string_view(calendar).substr(kEveryDay.size(), 5));
    if (!time) {
        return std::nullopt;
    }
    schedule.hour = time->first;
    schedule.minute = time->second;
    const std::string delay = valueOf(timer, "RandomizedDelaySec");
    int seconds = 0;
    // Only digits are accepted, so "30min" is refused. A missing RandomizedDelaySec line leaves a
    // delay of 0. Checking the size before each new digit stops long runs of digits before the int
    // can overflow.
    for (const char c : delay) {
        if (c < '0' || c > '9' || seconds > kMaxRandomDelayMinutes * 60) {
            return std::nullopt;
        }
        seconds = seconds * 10 + (c - '0');
    }
    // Only whole minutes are accepted: "90" is refused, while "1800" gives 30 minutes.
    if (seconds % 60 != 0) {
        return std::nullopt;
    }
    schedule.randomDelayMinutes = seconds / 60;
    return schedule;
}

} // namespace quenvo::schedule
