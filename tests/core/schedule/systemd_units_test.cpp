// The systemd units of the scheduled update: their text, the quoting of the paths written
// into them (read back by systemd's own parser, systemd-analyze, where it is installed), and
// the refusal of paths that a unit cannot hold.
#include "core/schedule/systemd_units.h"
#include "support/sandbox.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <variant>
#include <vector>

extern char** environ;

namespace quenvo::schedule {
namespace {

namespace fs = std::filesystem;
using test::Sandbox;

// SystemdUnits returns either the unit texts or a string giving the reason for a refusal. On a
// refusal this records a non-fatal failure with that reason and returns empty texts, so the
// calling test goes on and its line checks fail as well.
UnitTexts Units(const Schedule& schedule, const UnitPaths& paths) {
    auto built = SystemdUnits(schedule, paths);
    if (const std::string* why = std::get_if<std::string>(&built)) {
        ADD_FAILURE() << *why;
        return {};
    }
    return std::get<UnitTexts>(built);
}

// Putting "\n" before the text lets the first line match like any other. Every match must be a
// whole line that is followed by "\n", so "Persistent=true" would not match "Persistent=trueX". A
// last line without a trailing newline never matches.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

struct CalendarCase {
    Schedule schedule;
    const char* onCalendar;
    const char* randomizedDelay;
};

TEST(SystemdUnitsTest, TheTimerStartsTheServiceAtTheScheduleAndAfterAMissedStart) {
    // The last value of each schedule comes out as seconds in RandomizedDelaySec, 60 times larger:
    // 1440 gives 86400, 30 gives 1800 and 1 gives 60. A daily schedule writes no day name even
    // though a weekday is given.
    const CalendarCase cases[] = {
        {{Frequency::Daily, Weekday::Monday, 3, 0, 0}, "*-*-* 03:00:00", "0"},
        {{Frequency::Daily, Weekday::Monday, 23, 59, 1440}, "*-*-* 23:59:00", "86400"},
        {{Frequency::Weekly, Weekday::Monday, 4, 5, 30}, "Mon *-*-* 04:05:00", "1800"},
        {{Frequency::Weekly, Weekday::Sunday, 0, 0, 1}, "Sun *-*-* 00:00:00", "60"},
        {{Frequency::Weekly, Weekday::Thursday, 12, 30, 0}, "Thu *-*-* 12:30:00", "0"},
    };
    for (const CalendarCase& c : cases) {
        const UnitTexts units = Units(c.schedule, {"/usr/bin/quenvo-cli", "/home/u/.wine",
                                                   "/home/u/.local/state/quenvo/reports"});
        EXPECT_TRUE(HasLine(units.timer, std::string("OnCalendar=") + c.onCalendar)) << units.timer;
        EXPECT_TRUE(HasLine(units.timer, std::string("RandomizedDelaySec=") + c.randomizedDelay))
            << units.timer;
        EXPECT_TRUE(HasLine(units.timer, "Persistent=true"));
        EXPECT_TRUE(HasLine(units.timer, "WantedBy=timers.target"));
        EXPECT_EQ(ScheduleOfTimer(units.timer), c.schedule) << units.timer;
    }
}

TEST(SystemdUnitsTest, TheServiceRunsTheUpdateForThePrefixWithItsReports) {
    // An empty schedule is enough here, since only the service text is checked.
    const UnitTexts units = Units(
        {}, {"/opt/quenvo/quenvo-cli", "/home/u/.wine", "/home/u/.local/state/quenvo/reports"});
    EXPECT_TRUE(HasLine(units.service, "Type=oneshot"));
    // The whole assignment is quoted, name and value together, not just the path.
    EXPECT_TRUE(HasLine(units.service, "Environment=\"WINEPREFIX=/home/u/.wine\""));
    EXPECT_TRUE(HasLine(units.service, "ExecStart=\"/opt/quenvo/quenvo-cli\" upgrade --all "
                                       "--report-dir \"/home/u/.local/state/quenvo/reports\""));
    EXPECT_TRUE(HasLine(units.service, "TimeoutStartSec=8h"));
}

struct QuoteCase {
    const char* text;
    // An empty optional means the text is refused as a program name.
    std::optional<std::string> program;
    const char* argument;
    const char* environment;
};

TEST(SystemdUnitsTest, PathsAreQuotedSoThatSystemdReadsThemAsTheyAre) {
    const QuoteCase cases[] = {
        {"/a b", R"("/a b")", R"("/a b")", R"("P=/a b")"},
        // systemd runs no program whose name holds a quote or a backslash.
        {"/a\"b", std::nullopt, R"("/a\"b")", R"("P=/a\"b")"},
        {"/a\\b", std::nullopt, R"("/a\\b")", R"("P=/a\\b")"},
        // A specifier otherwise: "%h" is the home folder.
        {"/a%h", R"("/a%%h")", R"("/a%%h")", R"("P=/a%%h")"},
        // A variable in an argument otherwise; a program's name and an assignment expand none.
        {"/a$HOME", R"("/a$HOME")", R"("/a$$HOME")", R"("P=/a$HOME")"},
        {"/a;b 'c'", R"("/a;b 'c'")", R"("/a;b 'c'")", R"("P=/a;b 'c'")"},
        {"/Ñandú", "\"/Ñandú\"", "\"/Ñandú\"", "\"P=/Ñandú\""},
    };
    for (const QuoteCase& c : cases) {
        // The three quotings differ. "%" is doubled in all of them, while "$" is doubled only in
        // an argument. QuotedProgram refuses a quote or a backslash, which the other two escape.
        EXPECT_EQ(QuotedProgram(c.text), c.program) << c.text;
        EXPECT_EQ(QuotedArgument(c.text), c.argument) << c.text;
        EXPECT_EQ(QuotedEnvironment("P", c.text), c.environment) << c.text;
    }
}

TEST(SystemdUnitsTest, PathsThatAUnitCannotHoldAreRefused) {
    // A newline would begin a directive of its own inside the unit, as the first case shows. The
    // other control characters and the invalid UTF-8 are refused in the same way.
    const std::string refused[] = {
        "/a\nExecStartPre=/bin/sh",
        "/a\rb",
        std::string("/a\0b", 4),
        "/a\tb",
        "/a\x7f",
        "/a\x1b[0m",
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong '/', a C1 control.
        "/a\x80",
        "/a\xc3",
        "/a\xc0\xaf",
        "/a\xc2\x85",
    };
    for (const std::string& path : refused) {
        EXPECT_EQ(QuotedArgument(path), std::nullopt);
        EXPECT_EQ(QuotedProgram(path), std::nullopt);
        // The bad path is tried in each of the three slots in turn: program, prefix and report
        // folder.
        for (const UnitPaths& paths : {UnitPaths{path, "/p", "/r"}, UnitPaths{"/q", path, "/r"},
                                       UnitPaths{"/q", "/p", path}}) {
            EXPECT_TRUE(std::holds_alternative<std::string>(SystemdUnits({}, paths)));
        }
    }
    // A relative path would be resolved by systemd, not as the user meant it.
    EXPECT_TRUE(std::holds_alternative<std::string>(SystemdUnits({}, {"quenvo-cli", "/p", "/r"})));
    // An empty prefix path is refused just as a relative program is.
    EXPECT_TRUE(std::holds_alternative<std::string>(SystemdUnits({}, {"/q", "", "/r"})));
}

TEST(SystemdUnitsTest, ATimerNotWrittenByTheStoreHasNoSchedule) {
    // Only the exact form the store writes is recognised. A shorthand, a list of days, nonzero
    // seconds, a delay with a unit, a delay of 90 (not a whole number of minutes) and an empty
    // text all give no schedule.
    for (const char* timer :
         {"[Timer]\nOnCalendar=daily\n", "[Timer]\nOnCalendar=Mon,Tue *-*-* 03:00:00\n",
          "[Timer]\nOnCalendar=*-*-* 03:00:30\n",
          "[Timer]\nOnCalendar=*-*-* 03:00:00\nRandomizedDelaySec=30min\n",
          "[Timer]\nOnCalendar=*-*-* 03:00:00\nRandomizedDelaySec=90\n", ""}) {
        EXPECT_EQ(ScheduleOfTimer(timer), std::nullopt) << timer;
    }
}

// systemd-analyze's exit code and everything it said; nothing when it is not installed.
std::optional<std::pair<int, std::string>> Verify(const Sandbox& sandbox,
                                                  const std::vector<std::string>& arguments) {
    std::string program;
    // PATH is searched the way a shell searches it, with "/usr/bin:/bin" when PATH is unset.
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        // find returns npos for the last folder, so colon is clamped to the end. After that, start
        // becomes size + 1 and the loop stops.
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, colon - start) + "/systemd-analyze";
        if (access(candidate.c_str(), X_OK) == 0) {
            program = candidate;
            break;
        }
        start = colon + 1;
    }
    if (program.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> argvText = {program, "verify"};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of argvText, so argvText must outlive the posix_spawn call.
    for (std::string& argument : argvText) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string said = sandbox.path("verify.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened on the file first, then standard error is made a copy of it. The
    // reverse order would leave standard error on the test's own stream.
    posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn that fails is treated like a missing program, so the caller skips the test.
    if (started != 0) {
        return std::nullopt;
    }
    int status = 0;
    // A wait interrupted by a signal is retried so that the child's status is not lost.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 stands for a child that did not exit normally, for example one killed by a signal.
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(said)};
}

// A folder of the test whose path holds what the quoting must carry through.
TEST(SystemdUnitsTest, SystemdAcceptsBothUnitsAsTheUsersAndAsTheSystems) {
    Sandbox sandbox;
    const std::string odd = sandbox.path("a b %h $HOME \"q\" \\ Ñ");
    // The program's folder holds no quote or backslash, since QuotedProgram refuses both. The
    // prefix and report paths carry them instead.
    const std::string program = sandbox.write("a b %h $HOME Ñ/quenvo-cli", "#!/bin/sh\nexit 0\n");
    // owner_all makes the script executable by its owner.
    fs::permissions(program, fs::perms::owner_all);
    const UnitTexts units = Units({Frequency::Weekly, Weekday::Friday, 2, 30, 15},
                                  {program, odd + "/prefix", odd + "/reports"});
    const std::string service = sandbox.write("units/quenvo-upgrade.service", units.service);
    const std::string timer = sandbox.write("units/quenvo-upgrade.timer", units.timer);
    // Without a running systemd the user's manager needs a runtime folder of its own.
    fs::create_directories(sandbox.path("runtime"));
    fs::permissions(sandbox.path("runtime"), fs::perms::owner_all);
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", sandbox.path("runtime"));
    // The first mode is an empty argument list, so the units are checked as system units; the
    // second adds "--user".
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--user"}}) {
        std::vector<std::string> arguments = mode;
        arguments.push_back(timer);
        arguments.push_back(service);
        const auto verified = Verify(sandbox, arguments);
        if (!verified) {
            // In CI a missing systemd-analyze is a failure, while elsewhere the test is skipped.
            if (std::getenv("CI") != nullptr) {
                FAIL() << "systemd-analyze is missing (Debian package systemd)";
            }
            GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
        }
        // It warns and still ends with 0 for a setting it ignores: the text must be empty.
        EXPECT_EQ(verified->first, 0) << verified->second;
        EXPECT_EQ(verified->second, "") << (mode.empty() ? "system" : "user");
    }
}

} // namespace
} // namespace quenvo::schedule
