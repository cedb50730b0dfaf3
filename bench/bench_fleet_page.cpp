// The fleet page of a large fleet: 1,000 machines with 200 applications each, a list and a
// report per machine. Measures reading them into the aggregate, writing the page and its size,
// and writes the inputs and the page into a folder, for quenvo-cli and for
// bench/fleet_page_render.py, which measures how long Chromium takes to draw the grid.
// Usage: bench_fleet_page [folder] [machines] [applications]
#include "core/common/file_replacement.h"
#include "core/report/fleet.h"
#include "core/report/fleet_page.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which never jumps with changes to the system time, so each phase's wall
// time in milliseconds is never negative.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of this process: on a machine shared with other work, the wall time
// also counts the waits for a processor.
double processorMilliseconds() {
    // Scales std::clock ticks to milliseconds. For example, 2,500,000 ticks at 1,000,000 ticks per
    // second give 2500 ms. Only differences between two calls are used.
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Holds the two JSON texts of one machine in memory, so that the same bytes are written to disk
// and then fed to the builder.
struct MachineFiles {
    std::string list;
    std::string report;
};

// A fleet as it looks on a good day: most applications current, some behind, a few failed
// or waiting for a program to close, and some not installed.
MachineFiles makeMachine(int machine, int applications, std::mt19937& random) {
    // Machine 0 is named pc-10000 inside its JSON, and machine 999 is pc-10999. The file names
    // written in main use pc-0 to pc-999 instead.
    const std::string name = "pc-" + std::to_string(10000 + machine);
    // Builds the header that goes into both the list and the report, so the two texts of a machine
    // carry the same machine, time, store version and prefix.
    const std::string head = "\"machine\": \"" + name +
                             "\", \"time\": \"2026-12-17T10:00:00Z\", \"storeVersion\": \"1.2\", "
                             "\"prefix\": \"/home/oficina/.wine\"";
    std::string list = "{\"format\": \"quenvo-list\", \"version\": 1, " + head +
                       ", \"lastGoodCatalogue\": false, \"applications\": [";
    std::string report = "{\"format\": \"quenvo-report\", \"version\": 1, " + head +
                         ", \"command\": \"upgrade\", \"outcome\": \"failed\", \"exitCode\": 1, "
                         "\"applications\": [";
    // Each application's roll from 0 to 99 picks its state: 0 to 69 installed (70 %), 70 to 89
    // update available (20 %), and 90 to 99 not installed (10 %).
    std::uniform_int_distribution<int> percent(0, 99);
    bool firstReported = true;
    for (int a = 0; a < applications; ++a) {
        const std::string id = std::to_string(a);
        // Derives the latest version from the index. For a = 10 it is "2.3.2", from 10 % 9 + 1 = 2
        // and 10 % 7 = 3. An application that is behind gets the same version ending in .1.
        const std::string latest = std::to_string(a % 9 + 1) + "." + std::to_string(a % 7) + ".2";
        const int roll = percent(random);
        std::string state = "installed";
        std::string installed = "\"" + latest + "\"";
        if (roll >= 70 && roll < 90) {
            state = "update available";
            installed = "\"" + std::to_string(a % 9 + 1) + "." + std::to_string(a % 7) + ".1\"";
        } else if (roll >= 90) {
            state = "not installed";
            installed = "null";
        }
        // Adds every application to the list. The comma is put before each element except the
        // first, so the array never has a trailing comma. The category changes every 20
        // applications, so 200 applications make 10 categories.
        list += std::string(a == 0 ? "" : ",") + "\n{\"category\": \"Categoría " +
                std::to_string(a / 20) + "\", \"name\": \"Aplicación " + id +
                "\", \"file\": \"app" + id + "_setup.exe\", \"latestVersion\": \"" + latest +
                "\", \"installedVersion\": " + installed + ", \"state\": \"" + state + "\"}";
        // Only applications that are behind enter the report.
        if (state != "update available") {
            continue;
        }
        // Within rolls 70 to 89, rolls 70 to 72 fail with an exit code and 73 to 74 are deferred
        // with a running program. Rolls 75 to 89 are skipped. That is about 3 %, 2 % and 15 % of
        // all applications.
        std::string outcome = "skipped";
        std::string extra;
        if (roll < 73) {
            outcome = "failed";
            extra = ", \"message\": \"El instalador terminó con el código 1603.\", "
                    "\"exitCode\": 1603";
        } else if (roll < 75) {
            outcome = "deferred";
            extra = ", \"message\": \"Se instalará cuando se cierren.\", \"runningPrograms\": "
                    "[\"app" +
                    id + ".exe\"]";
        }
        // Uses firstReported instead of a == 0 because the first reported application is seldom
        // application 0. A machine with nothing behind keeps an empty array.
        report += std::string(firstReported ? "" : ",") + "\n{\"name\": \"Aplicación " + id +
                  "\", \"file\": \"app" + id + "_setup.exe\", \"kind\": \"1\", \"outcome\": \"" +
                  outcome + "\"" + extra + "}";
        firstReported = false;
    }
    list += "]}\n";
    report += "]}\n";
    return {list, report};
}

} // namespace

int main(int argc, char** argv) {
    // The arguments go through atoi, so text that is not a number gives 0 machines or
    // applications.
    const std::filesystem::path folder = argc > 1 ? argv[1] : "bench-fleet";
    const int machines = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int applications = argc > 3 ? std::atoi(argv[3]) : 200;
    // The fixed seed makes every run build the same fleet, so timings from different runs compare
    // like for like.
    std::mt19937 random(40);
    std::vector<MachineFiles> files;
    files.reserve(static_cast<std::size_t>(machines));
    std::size_t inputBytes = 0;
    for (int m = 0; m < machines; ++m) {
        files.push_back(makeMachine(m, applications, random));
        inputBytes += files.back().list.size() + files.back().report.size();
    }
    // Writes the inputs before the timer starts, so their disk writes are not part of any measured
    // phase. Each machine gets pc-N.json (the report) and pc-N.list.json (the list).
    std::filesystem::create_directories(folder / "informes");
    for (int m = 0; m < machines; ++m) {
        const std::string stem = (folder / "informes" / ("pc-" + std::to_string(m))).string();
        quenvo::ReplaceFileContent(stem + ".json", files[static_cast<std::size_t>(m)].report);
        quenvo::ReplaceFileContent(stem + ".list.json", files[static_cast<std::size_t>(m)].list);
    }

    // Feeds the builder the in-memory texts under their on-disk names, so this phase measures
    // parsing and aggregation without file reads.
    Clock::time_point start = Clock::now();
    const double processorStart = processorMilliseconds();
    quenvo::report::FleetBuilder builder;
    for (int m = 0; m < machines; ++m) {
        builder.add("pc-" + std::to_string(m) + ".json", files[static_cast<std::size_t>(m)].report);
        builder.add("pc-" + std::to_string(m) + ".list.json",
                    files[static_cast<std::size_t>(m)].list);
    }
    const quenvo::report::Fleet fleet = builder.build();
    const double aggregate = millisecondsSince(start);
    const double aggregateProcessor = processorMilliseconds() - processorStart;
    // Restarts the timer before each phase, so the three wall times add up to the printed total.
    start = Clock::now();
    const std::string page = quenvo::report::FleetPageHtml(fleet, "2026-12-17T10:05:00Z");
    const double html = millisecondsSince(start);
    start = Clock::now();
    const std::string pagePath = (folder / "flota.html").string();
    quenvo::ReplaceFileContent(pagePath, page);
    const double write = millisecondsSince(start);
    // Taken after the write, so the processor time spans all three phases.
    const double allProcessor = processorMilliseconds() - processorStart;

    // The same page for one machine and one application: what drawing any page costs.
    quenvo::report::FleetBuilder small;
    // Draws from the same engine only after the whole fleet is built, so the large fleet's
    // contents stay the same. Only the list is added, with one application.
    const MachineFiles one = makeMachine(0, 1, random);
    small.add("pc-0.list.json", one.list);
    quenvo::ReplaceFileContent(
        (folder / "flota-minima.html").string(),
        quenvo::report::FleetPageHtml(small.build(), "2026-12-17T10:05:00Z"));

    // Counts two files for each machine.
    std::printf("fleet: %d machines x %d applications; inputs %.1f MB in %d files\n", machines,
                applications, static_cast<double>(inputBytes) / 1e6, 2 * machines);
    std::printf("read and aggregate: %8.1f ms (processor %.1f ms)\n", aggregate,
                aggregateProcessor);
    std::printf("page text:          %8.1f ms\n", html);
    std::printf("page to disk:       %8.1f ms\n", write);
    // The goals are only printed, never checked. The program returns 0 whatever the numbers are.
    std::printf("page in all:        %8.1f ms, processor %.1f ms (goal: at most 1000 ms)\n",
                aggregate + html + write, allProcessor);
    std::printf("page size:          %8.2f MB (goal: at most 5 MB)\n",
                static_cast<double>(page.size()) / 1e6);
    std::printf("summary: %d current, %d behind, %d failed, %d deferred\n", fleet.summary.current,
                fleet.summary.behind, fleet.summary.failed, fleet.summary.deferred);
    std::printf("page: %s\ninputs: %s\n", pagePath.c_str(), (folder / "informes").string().c_str());
    std::printf("to measure the drawing: python3 bench/fleet_page_render.py %s %s\n",
                pagePath.c_str(), (folder / "flota-minima.html").string().c_str());
    return 0;
}
