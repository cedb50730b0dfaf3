// The run log: its file name, its stamped lines, the last runs kept, writers on several
// threads, and a run that cannot have a log.
#include "core/log/run_log.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "support/sandbox.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// 2026-12-16 at noon, UTC; the tests compare with the local time the platform gives.
constexpr std::time_t kNoon = 1797422400;

// Fails the test if the platform cannot convert the time. The 32-character buffer holds both stamp
// formats used here.
std::string localText(std::time_t when, const char* format) {
    std::tm local{};
    EXPECT_TRUE(platform::localTime(when, local));
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), format, &local);
    return text.data();
}

// Splits on '\n', so a final newline adds no empty line.
std::vector<std::string> linesOf(const std::string& path) {
    std::istringstream in(test::ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The names of the run logs in `folder`, sorted.
std::vector<std::string> runLogsIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // symlink_status does not follow links, so a link or folder with a run log's name is not
        // counted.
        if (IsRunLogName(name) && fs::is_regular_file(entry.symlink_status())) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

using RunLogTest = test::SandboxTest;

TEST_F(RunLogTest, StampedLinesInTheOrderWritten) {
    std::time_t now = kNoon;
    // The clock is read through `now`, so each write takes the time set just before it.
    RunLog log(sandbox.path(), [&now] { return now; });
    ASSERT_TRUE(log.isOpen());
    // The first log of a given second ends in "-1".
    EXPECT_EQ(fs::path(log.path()).filename().string(),
              "quenvo-" + localText(kNoon, "%Y-%m-%d_%H-%M-%S") + "-1.log");
    EXPECT_EQ(fs::path(log.path()).parent_path(), fs::path(sandbox.path()));

    const std::vector<std::pair<std::time_t, std::string>> written = {
        {kNoon, "Catálogo: https://127.0.0.1/bdzal12.json; resultado: correcto"},
        {kNoon + 1, "Descarga: Ñandú Setup.exe"},
        {kNoon + 61, "dos\nlíneas\r\nen una"},
        {kNoon + 3600, ""},
    };
    for (const auto& [when, text] : written) {
        now = when;
        log.write(text);
    }
    // Each line is on disk as soon as it is written, before the log is closed.
    const std::vector<std::string> lines = linesOf(log.path());
    ASSERT_EQ(lines.size(), written.size());
    // A newline becomes one space and "\r\n" becomes two. An empty text still gets its stamp and
    // the space after it.
    const std::string expected[] = {
        "Catálogo: https://127.0.0.1/bdzal12.json; resultado: correcto",
        "Descarga: Ñandú Setup.exe",
        "dos líneas  en una",
        "",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], localText(written[i].first, "%Y-%m-%d %H:%M:%S") + " " + expected[i]);
    }
    // Each line starts with its stamp, so lines in time order also sort as text.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << "stamps out of order";
}

TEST_F(RunLogTest, TheLastTwentyRunsAreKeptAndNothingElseIsTouched) {
    const std::string folder = sandbox.path("logs");
    // Not runs of the store, though some look alike: they stay as they are.
    const std::map<std::string, std::string> others = {
        {"logs/notas.txt", "notas"},
        {"logs/quenvo-notas.log", "no es un registro de ejecución"},
        {"logs/quenvo-2020-01-01_00-00-00-01.log", "cero a la izquierda"},
        {"logs/quenvo-2020-01-01_00-00-00-1.log.bak", "copia"},
        {"logs/otro-2020-01-01_00-00-00-1.log", "otro programa"},
        {"logs/quenvo-2020-01-01_00-00-00-1.log/dentro.txt", "una carpeta con su nombre"},
    };
    for (const auto& [path, content] : others) {
        sandbox.write(path, content);
    }
#ifndef _WIN32
    const std::string outside = sandbox.write("fuera.log", "fuera");
    // A link with a valid log name that points outside the folder: it is neither counted nor
    // removed, and its target keeps its content.
    fs::create_symlink(outside, sandbox.path("logs/quenvo-2020-01-01_00-00-01-1.log"));
#endif
    // An older run's log, from before this test: the first to go.
    const std::string oldest = sandbox.write("logs/quenvo-2019-06-30_23-59-59-1.log", "viejo");

    // 25 runs, twelve to a second, so that numbers above 9 must sort after 9.
    std::vector<std::string> opened;
    for (int run = 0; run < 25; ++run) {
        // run / 12 keeps runs 0 to 11 on kNoon, with counters 1 to 12; run 12 moves to the next
        // second and starts again at 1.
        RunLog log(folder, [run] { return kNoon + (run / 12); });
        ASSERT_TRUE(log.isOpen()) << run;
        log.write("ejecución " + std::to_string(run));
        opened.push_back(fs::path(log.path()).filename().string());
        // The count never exceeds kKeptRuns after any open, so pruning happens when a log is
        // opened.
        EXPECT_LE(runLogsIn(folder).size(), RunLog::kKeptRuns);
    }
    EXPECT_EQ(opened[11], "quenvo-" + localText(kNoon, "%Y-%m-%d_%H-%M-%S") + "-12.log");
    EXPECT_EQ(opened[12], "quenvo-" + localText(kNoon + 1, "%Y-%m-%d_%H-%M-%S") + "-1.log");

    // The logs kept are the last kKeptRuns opened, not the first ones in plain text order.
    std::vector<std::string> newest(opened.end() - RunLog::kKeptRuns, opened.end());
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(runLogsIn(folder), newest);
    EXPECT_FALSE(fs::exists(oldest));
    // Runs 5 to 24 are the twenty kept; each holds its own single line.
    for (int run = 5; run < 25; ++run) {
        const auto lines = linesOf(folder + "/" + opened[static_cast<std::size_t>(run)]);
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_TRUE(lines[0].ends_with(" ejecución " + std::to_string(run))) << lines[0];
    }
    for (const auto& [path, content] : others) {
        EXPECT_EQ(sandbox.read(path), content) << path;
    }
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(sandbox.path("logs/quenvo-2020-01-01_00-00-01-1.log")));
    EXPECT_EQ(test::ReadFile(outside), "fuera");
#endif
}

TEST_F(RunLogTest, TheRunThatStartsKeepsItsLogWhenTheClockWentBack) {
    for (int run = 0; run < 25; ++run) {
        // Names dated later than the clock sort after the new log, yet pruning keeps the log just
        // opened and removes from the others.
        sandbox.write("quenvo-2030-01-01_00-00-00-" + std::to_string(run + 1) + ".log", "futuro");
    }
    RunLog log(sandbox.path(), [] { return kNoon; });
    ASSERT_TRUE(log.isOpen());
    EXPECT_TRUE(fs::exists(log.path()));
    const std::vector<std::string> kept = runLogsIn(sandbox.path());
    EXPECT_EQ(kept.size(), RunLog::kKeptRuns);
    EXPECT_TRUE(std::count(kept.begin(), kept.end(), fs::path(log.path()).filename().string()));
}

TEST_F(RunLogTest, WritersOnSeveralThreadsWriteWholeLines) {
    auto log = std::make_shared<RunLog>(sandbox.path());
    ASSERT_TRUE(log->isOpen());
    // LogLine writes to the current log, so half the lines arrive through it and half through the
    // log directly.
    SetCurrentRunLog(log);
    constexpr int kThreads = 8;
    constexpr int kLines = 250;
    // Long lines, so that a write without the lock would tear them.
    const std::string padding(500, 'x');
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kLines; ++i) {
                const std::string text =
                    "hilo " + std::to_string(t) + " línea " + std::to_string(i) + " " + padding;
                if (i % 2 == 0) {
                    LogLine(text);
                } else {
                    log->write(text);
                }
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    SetCurrentRunLog(nullptr);
    EXPECT_EQ(CurrentRunLog(), nullptr);

    const std::vector<std::string> lines = linesOf(log->path());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        // "YYYY-MM-DD HH:MM:SS hilo T línea N xxx…"
        ASSERT_GT(line.size(), 20U) << line;
        // Skips the 19-character stamp and the space after it.
        std::istringstream fields(line.substr(20));
        std::string hilo, linea, rest;
        int thread = -1;
        int number = -1;
        // `>>` stops at whitespace, and the padding has none, so `rest` is the whole padding only
        // if the line is not torn.
        fields >> hilo >> thread >> linea >> number >> rest;
        ASSERT_EQ(hilo, "hilo") << line;
        ASSERT_EQ(linea, "línea") << line;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
        // Each thread's numbers must arrive in order with none missing, which also proves no line
        // was lost.
        EXPECT_EQ(number, next[static_cast<std::size_t>(thread)]++) << line;
        EXPECT_EQ(rest, padding) << line;
    }
}

TEST_F(RunLogTest, ARunWithoutALogGoesOn) {
    sandbox.write("archivo", "no es una carpeta");
    // An empty path, a missing folder and a path that is a file cannot hold a log. The log stays
    // closed with an empty path, and writes to it are dropped.
    const std::string cases[] = {
        "",
        sandbox.path("no/existe"),
        sandbox.path("archivo"),
    };
    for (const std::string& folder : cases) {
        auto log = std::make_shared<RunLog>(folder);
        EXPECT_FALSE(log->isOpen()) << folder;
        EXPECT_EQ(log->path(), "") << folder;
        log->write("nadie lo lee");
        SetCurrentRunLog(log);
        LogLine("tampoco este");
        SetCurrentRunLog(nullptr);
    }
    EXPECT_EQ(test::ReadFile(sandbox.path("archivo")), "no es una carpeta");
    // A missing folder is not created.
    EXPECT_FALSE(fs::exists(sandbox.path("no")));
    // Without any current log, lines go nowhere.
    LogLine("sin registro");
}

TEST_F(RunLogTest, AReplacedLogStaysOpenForWhoeverHoldsIt) {
    fs::create_directories(sandbox.path("a"));
    fs::create_directories(sandbox.path("b"));
    auto first = std::make_shared<RunLog>(sandbox.path("a"));
    SetCurrentRunLog(first);
    // The held pointer keeps the first log open after `first` is reset and the current log is
    // replaced; LogLine goes to the new one.
    const std::shared_ptr<RunLog> held = CurrentRunLog();
    first.reset();
    SetCurrentRunLog(std::make_shared<RunLog>(sandbox.path("b")));
    held->write("todavía abierto");
    LogLine("en el nuevo");
    EXPECT_TRUE(linesOf(held->path()).at(0).ends_with(" todavía abierto"));
    EXPECT_TRUE(linesOf(CurrentRunLog()->path()).at(0).ends_with(" en el nuevo"));
    SetCurrentRunLog(nullptr);
}

#ifndef _WIN32
// On Windows the log folder is the machine's ProgramData, which no test may point elsewhere.
TEST_F(RunLogTest, InTheLogFolderOfTheMachine) {
    // The variable is set only for this scope; runLogFolder puts the logs under "quenvo/logs" in
    // it.
    const test::ScopedEnv state("XDG_STATE_HOME", sandbox.path("estado"));
    RunLog log(platform::runLogFolder());
    ASSERT_TRUE(log.isOpen());
    EXPECT_EQ(fs::path(log.path()).parent_path(), fs::path(sandbox.path("estado/quenvo/logs")));
}
#endif

TEST(RunLogNameTest, OnlyTheNamesOfRunLogs) {
    // The counter starts at 1 with no leading zero and must be present. The date and time are
    // joined by '_', and the extension is ".log" with a lowercase prefix. A ten-digit counter is
    // rejected.
    const std::pair<const char*, bool> cases[] = {
        {"quenvo-2026-12-16_11-45-03-1.log", true},
        {"quenvo-2026-12-16_11-45-03-12.log", true},
        {"quenvo-2026-12-16_11-45-03-0.log", false},
        {"quenvo-2026-12-16_11-45-03-01.log", false},
        {"quenvo-2026-12-16_11-45-03-.log", false},
        {"quenvo-2026-12-16_11-45-03.log", false},
        {"quenvo-2026-12-16 11-45-03-1.log", false},
        {"quenvo-2026-12-16_11-45-0x-1.log", false},
        {"quenvo-2026-12-16_11-45-03-1.txt", false},
        {"Quenvo-2026-12-16_11-45-03-1.log", false},
        {"quenvo-notas.log", false},
        {"quenvo-2026-12-16_11-45-03-1234567890.log", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(IsRunLogName(name), expected) << name;
    }
}

} // namespace
} // namespace quenvo
