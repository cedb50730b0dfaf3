// The store's load end to end, as a deployment tool meets it: `quenvo-cli list --json` over a
// catalogue of 10,000 applications in 100 categories, served over HTTPS on 127.0.0.1, in a
// Wine prefix whose registry lists 2,000 installed programs among 8,700 other keys (a new
// Wine 8 prefix holds about 8,700 keys in system.reg); one application in ten names an
// installed program. The run fetches, checks and parses the
// catalogue, reads the registry, matches every application against the inventory and
// writes the list. Each figure is a whole process, best and median of several runs, in
// elapsed time and in processor time (user and system; on a busy machine the steadier of the
// two); `--version` shows what starting the process alone costs. Beside it, `install` of an
// 8-application selection that is installed already at the catalogue's versions: it must
// download and start nothing, and cost at most 1.5 times the list.
// Usage: bench_cli_list [applications=10000] [installed=2000] [other registry keys=8700]
#include "cli/cli_process.h"
#include "support/download_server.h"
#include "support/sandbox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
constexpr double kGoalMilliseconds = 100;
constexpr int kInstalledSelection = 8;
constexpr double kInstalledGoalRatio = 1.5;

// The selection's applications, installed at the version their catalogue lists.
std::string installedName(int k) {
    return "Programa Instalado " + std::to_string(k);
}
std::string installedFile(int k) {
    return "instalada" + std::to_string(k) + "_setup.exe";
}

const char* const kWords[] = {"Alpha",  "Beta",   "Photo",  "Viewer", "Editor",  "Studio",
                              "Player", "Zip",    "Tool",   "Office", "Media",   "Net",
                              "Code",   "Sync",   "Mail",   "Paint",  "Audio",   "Video",
                              "Cloud",  "Backup", "Driver", "Update", "Runtime", "Suite"};

std::string programName(int serial) {
    return std::string(kWords[serial % 24]) + " " + kWords[(serial / 24) % 24] + " " +
           std::to_string(serial);
}

// One application of 13 values, in the catalogue's order.
std::string application(const std::string& name, const std::string& search, int serial) {
    const std::string id = std::to_string(serial);
    const std::vector<std::string> values = {search,
                                             "app" + id + "_setup.exe",
                                             "C:\\\\Program Files\\\\App" + id,
                                             "1.0." + id,
                                             "Una aplicación de prueba con una descripción",
                                             "52428800",
                                             "https://descargas.example/app" + id + "_setup.exe",
                                             "1",
                                             "/S",
                                             "",
                                             "",
                                             "",
                                             std::to_string(11 + serial % 40)};
    std::string json = "\"" + name + "\":{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        json += (i == 0 ? "\"v" : ",\"v") + std::to_string(i + 1) + "\":\"" + values[i] + "\"";
    }
    return json + "}";
}

std::string catalogue(int applications, int installed) {
    std::mt19937 random(5);
    std::string json = "{\"Quenvo\":{" + application("Quenvo", "Quenvo", 0) + "}";
    const int categories = 100;
    const int perCategory = std::max(1, applications / categories);
    for (int c = 0; c < categories; ++c) {
        json += ",\"Categoria " + std::to_string(c) + "\":{";
        for (int a = 0; a < perCategory; ++a) {
            const int serial = c * perCategory + a + 1;
            // One in ten is installed; the others look alike but name no installed program.
            const std::string search =
                serial % 10 == 0
                    ? programName(static_cast<int>(random() % static_cast<unsigned>(installed)))
                    : programName(100000 + serial);
            json += (a == 0 ? "" : ",") +
                    application("Aplicacion " + std::to_string(serial), search, serial);
        }
        json += "}";
    }
    json += ",\"Instaladas\":{";
    for (int k = 0; k < kInstalledSelection; ++k) {
        std::string entry = application("Instalada " + std::to_string(k), installedName(k), 0);
        // Its own file name and the version the registry lists.
        const auto replace = [&entry](const std::string& from, const std::string& to) {
            entry.replace(entry.find(from), from.size(), to);
        };
        replace("\"app0_setup.exe\"", "\"" + installedFile(k) + "\"");
        replace("\"1.0.0\"", "\"2.0\"");
        json += (k == 0 ? "" : ",") + entry;
    }
    return json + "}}";
}

// HKEY_LOCAL_MACHINE as Wine keeps it: other keys first, as in a real prefix, then the
// uninstall entries, half of them in the 32-bit branch.
std::string machineRegistry(int installed, int otherKeys) {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                       "#arch=win64\n";
    for (int i = 0; i < otherKeys; ++i) {
        char guid[64];
        std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-%012d}", i, i);
        text += "\n[Software\\\\Classes\\\\CLSID\\\\" + std::string(guid) +
                "] 1700000000\n#time=1d9a0b0c0d0e0f0\n@=\"Component " + std::to_string(i) +
                "\"\n\"ThreadingModel\"=\"Both\"\n";
    }
    for (int i = 0; i < installed; ++i) {
        const std::string branch = i % 2 == 0 ? "Software\\\\Wow6432Node\\\\" : "Software\\\\";
        text += "\n[" + branch + "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{" +
                std::to_string(i) + "}] 1700000000\n#time=1d9a0b0c0d0e0f0\n\"DisplayName\"=\"" +
                programName(i) + "\"\n\"Publisher\"=\"Maker " + std::to_string(i % 97) +
                "\"\n\"DisplayVersion\"=\"" + std::to_string(i % 10) + "." + std::to_string(i % 7) +
                "\"\n\"InstallDate\"=\"20240315\"\n" +
                "\"InstallLocation\"=\"C:\\\\Program Files\\\\App " + std::to_string(i) + "\"\n";
    }
    for (int k = 0; k < kInstalledSelection; ++k) {
        text += "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Instalado" +
                std::to_string(k) + "] 1700000000\n#time=1d9a0b0c0d0e0f0\n\"DisplayName\"=\"" +
                installedName(k) + "\"\n\"DisplayVersion\"=\"2.0\"\n";
    }
    return text;
}

struct Timing {
    double best = 0;
    double median = 0;
    double cpuBest = 0;
    double cpuMedian = 0;
};

// Processor time of the finished child processes so far, in milliseconds.
double childrenCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Timing timeRuns(const quenvo::test::CliProcess& cli, const std::vector<std::string>& arguments) {
    std::vector<double> runs;
    std::vector<double> cpu;
    for (int i = 0; i < kRuns; ++i) {
        const double cpuBefore = childrenCpuMilliseconds();
        const auto start = Clock::now();
        const quenvo::test::CliRun run = cli.run(arguments);
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(childrenCpuMilliseconds() - cpuBefore);
        if (run.exitCode != 0) {
            std::fprintf(stderr, "quenvo-cli ended with %d:\n%s\n", run.exitCode,
                         run.error.c_str());
            std::exit(1);
        }
    }
    std::sort(runs.begin(), runs.end());
    std::sort(cpu.begin(), cpu.end());
    return {runs.front(), runs[runs.size() / 2], cpu.front(), cpu[cpu.size() / 2]};
}

int argument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    const int applications = argument(argc, argv, 1, 10000);
    const int installed = argument(argc, argv, 2, 2000);
    const int otherKeys = argument(argc, argv, 3, 8700);
    const quenvo::test::Sandbox sandbox;
    const std::string document = catalogue(applications, installed);
    const std::string registry = machineRegistry(installed, otherKeys);
    sandbox.write("prefix/system.reg", registry);
    sandbox.write("prefix/user.reg", "WINE REGISTRY Version 2\n");

    const auto kind = quenvo::test::HttpServer::canServeTls()
                          ? quenvo::test::HttpServer::Kind::Tls
                          : quenvo::test::HttpServer::Kind::Plain;
    quenvo::test::DownloadServer server(kind);
    server.setFile("bdzal12.json", document);
    quenvo::test::CliProcess cli(sandbox);
    cli.environment["QUENVO_CATALOG_URL"] = server.url("/file/bdzal12.json");
    if (kind == quenvo::test::HttpServer::Kind::Tls) {
        cli.environment["QUENVO_CA_BUNDLE"] = quenvo::test::HttpServer::caFile();
    }

    std::printf("catalogue: %d applications, %.1f MB over %s; system.reg: %d installed programs "
                "among %d other keys, %.1f MB; %d runs each\n",
                applications, static_cast<double>(document.size()) / 1e6,
                kind == quenvo::test::HttpServer::Kind::Tls ? "HTTPS" : "HTTP", installed,
                otherKeys, static_cast<double>(registry.size()) / 1e6, kRuns);
    const Timing start = timeRuns(cli, {"--version"});
    const Timing list = timeRuns(cli, {"list", "--json"});
    std::printf("%-30s %9s %9s %9s %9s\n", "quenvo-cli (ms)", "best", "median", "cpu best",
                "cpu med");
    std::printf("%-30s %9.1f %9.1f %9.1f %9.1f\n", "--version (the process alone)", start.best,
                start.median, start.cpuBest, start.cpuMedian);
    std::printf("%-30s %9.1f %9.1f %9.1f %9.1f  (goal <= %.0f ms: %s)\n", "list --json", list.best,
                list.median, list.cpuBest, list.cpuMedian, kGoalMilliseconds,
                list.median <= kGoalMilliseconds ? "met" : "missed");

    std::vector<std::string> install = {"install"};
    for (int k = 0; k < kInstalledSelection; ++k) {
        install.push_back(installedFile(k));
    }
    const Timing current = timeRuns(cli, install);
    const double ratio = current.cpuMedian / list.cpuMedian;
    std::printf("%-30s %9.1f %9.1f %9.1f %9.1f  (%.2f x the list in processor time; goal <= "
                "%.1f: %s)\n",
                "install, 8 installed already", current.best, current.median, current.cpuBest,
                current.cpuMedian, ratio, kInstalledGoalRatio,
                ratio <= kInstalledGoalRatio ? "met" : "missed");
    for (const quenvo::test::SeenRequest& request : server.requests()) {
        if (request.Path.find("instalada") != std::string::npos) {
            std::fprintf(stderr, "an installer was asked for: %s\n", request.Path.c_str());
            return 1;
        }
    }
    return 0;
}
