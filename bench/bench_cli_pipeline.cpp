// The console program's pipelined run against the window's two phases. Eight applications,
// each a Windows setup program that sleeps (started through Wine), served over HTTPS on
// 127.0.0.1 at a limited rate (1 KiB every 20 ms per connection), so that every download and
// every installation takes a measurable time. In one run it times `quenvo-cli`:
//   one download, all downloads       (`download --to <mirror>`),
//   one installation, all of them     (`install --source <mirror>`: the files are local),
//   the pipelined run                 (`install`, downloading from the server).
// The pipelined run is compared with max(all downloads, all installations) + one download:
// the first installation cannot start before a download has ended, and then the slower of
// the two streams of work sets the pace. The window's time is computed from the same parts:
// it downloads everything, pauses 2 s, then installs one after another with 2 s before each.
// Without Wine the benchmark says so and ends with 0.
// Usage: bench_cli_pipeline [applications=8] [kibibytes=256] [install-ms=1000]
#include "cli/cli_process.h"
#include "platform/sha256.h"
#include "support/download_server.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The window's pauses (InstallerWindowOptions): after the last download, before each job.
constexpr double kHandOverPause = 2.0;
constexpr double kBeforeJob = 2.0;

std::string sha256Of(const std::string& bytes) {
    quenvo::platform::Sha256 sum;
    sum.update(bytes.data(), bytes.size());
    return sum.finishHex();
}

// One catalogue application of 13 values: a setup program (kind 1) whose switches are the
// milliseconds it sleeps.
std::string application(const std::string& name, const std::string& file,
                        const std::string& switches, const std::string& address) {
    const std::vector<std::string> values = {name, file,     "", "1.0", "Banco", "64", address,
                                             "1",  switches, "", "",    "",      "7"};
    std::string json = "\"" + name + "\":{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        json += (i == 0 ? "\"v" : ",\"v") + std::to_string(i + 1) + "\":\"" + values[i] + "\"";
    }
    return json + "}";
}

class Bench {
  public:
    Bench(int count, std::size_t bytes, int installMs)
        : server_(quenvo::test::HttpServer::Kind::Tls), cli_(sandbox_) {
        const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
        std::string program = quenvo::test::ReadFile((folder / "sleep_then_exit.exe").string());
        // Bytes past a PE file's last section are never loaded: the padding only makes the
        // download last.
        if (program.size() < bytes) {
            program.resize(bytes, '\0');
        }
        const std::string sum = sha256Of(program);
        std::string catalogue = "{\"Quenvo\":{" +
                                application("Quenvo", "quenvo.exe", "", server_.url("/file/q")) +
                                "},\"Banco\":{";
        std::string list;
        for (int i = 1; i <= count; ++i) {
            const std::string file = "App" + std::to_string(i) + ".exe";
            files_.push_back(file);
            server_.setFile(file, program);
            catalogue += (i == 1 ? "" : ",") + application("App" + std::to_string(i), file,
                                                           std::to_string(installMs),
                                                           server_.url("/slow/" + file));
            list += sum + "  " + file + "\n";
        }
        server_.setFile("bdzal12.json", catalogue + "}}");
        server_.setFile("bdzal12.sha256", list);
        bytes_ = program.size();
        cli_.environment["QUENVO_CATALOG_URL"] = server_.url("/file/bdzal12.json");
        cli_.environment["QUENVO_CA_BUNDLE"] = quenvo::test::HttpServer::caFile();
        cli_.environment["WINEDEBUG"] = "-all";
        cli_.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d";
    }

    std::size_t bytes() const { return bytes_; }
    const std::vector<std::string>& files() const { return files_; }

    // Seconds that `quenvo-cli <command> <arguments> <files>` took, with a state, a data and
    // a download folder of its own, so that nothing counts as installed or downloaded yet;
    // the Wine prefix is shared, as it is made once. Negative: the run failed.
    double time(const std::string& command, const std::vector<std::string>& options,
                const std::vector<std::string>& files) {
        const std::string run = "run" + std::to_string(++runs_);
        for (const char* part : {"/tmp", "/data", "/state"}) {
            fs::create_directories(sandbox_.path(run + part));
        }
        cli_.environment["TEMP"] = sandbox_.path(run + "/tmp");
        cli_.environment["XDG_DATA_HOME"] = sandbox_.path(run + "/data");
        cli_.environment["XDG_STATE_HOME"] = sandbox_.path(run + "/state");
        std::vector<std::string> arguments = {command};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), files.begin(), files.end());
        const auto start = Clock::now();
        const quenvo::test::CliRun result = cli_.run(arguments);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result.exitCode != 0) {
            std::fprintf(stderr, "quenvo-cli %s ended with %d:\n%s\n", command.c_str(),
                         result.exitCode, result.error.c_str());
            return -1;
        }
        return seconds;
    }

    std::string mirror(const std::string& name) const { return sandbox_.path(name) + "/"; }

  private:
    quenvo::test::Sandbox sandbox_;
    quenvo::test::DownloadServer server_;
    quenvo::test::CliProcess cli_;
    std::vector<std::string> files_;
    std::size_t bytes_ = 0;
    int runs_ = 0;
};

int argument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::atoi(argv[index]) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    if (!quenvo::test::WineInstalled()) {
        std::puts("bench_cli_pipeline: Wine is not installed (scripts/install-deps.sh --wine); "
                  "the installers are Windows programs, so nothing was measured.");
        return 0;
    }
    const int count = std::max(1, argument(argc, argv, 1, 8));
    const int kibibytes = std::max(1, argument(argc, argv, 2, 256));
    const int installMs = std::max(0, argument(argc, argv, 3, 1000));
    Bench bench(count, static_cast<std::size_t>(kibibytes) * 1024, installMs);
    const std::vector<std::string>& files = bench.files();
    const std::vector<std::string> first = {files.front()};

    std::printf("%d applications of %zu KiB at 1 KiB / 20 ms per connection; each installer "
                "sleeps %d ms under Wine\n",
                count, bench.bytes() / 1024, installMs);
    std::fflush(stdout);
    // The first Windows program in a new prefix makes the prefix; that is not an installation.
    const std::string full = bench.mirror("mirror-all");
    const double allDownloads = bench.time("download", {"--to", full}, files);
    const double warmUp = bench.time("install", {"--source", full}, first);
    const double oneDownload = bench.time("download", {"--to", bench.mirror("mirror-one")}, first);
    const double oneInstall = bench.time("install", {"--source", full}, first);
    const double allInstalls = bench.time("install", {"--source", full}, files);
    const double pipelined = bench.time("install", {}, files);
    if (allDownloads < 0 || warmUp < 0 || oneDownload < 0 || oneInstall < 0 || allInstalls < 0 ||
        pipelined < 0) {
        std::puts("a run failed: no figures");
        return 1;
    }

    const double bound = std::max(allDownloads, allInstalls) + oneDownload;
    // The window: all downloads, its hand-over pause, then each installation after its pause.
    // Computed from the parts measured above, not run.
    const double window =
        allDownloads + kHandOverPause + allInstalls + kBeforeJob * static_cast<double>(count);
    std::printf("\n%-44s %9s\n", "measured (quenvo-cli, whole process)", "seconds");
    std::printf("%-44s %9.2f\n", "one download", oneDownload);
    std::printf("%-44s %9.2f\n", "all downloads (in parallel)", allDownloads);
    std::printf("%-44s %9.2f\n", "one installation (from a local mirror)", oneInstall);
    std::printf("%-44s %9.2f\n", "all installations (from a local mirror)", allInstalls);
    std::printf("%-44s %9.2f\n", "first Wine start (makes the prefix; unused)", warmUp);
    std::printf("\n%-44s %9s %9s\n", "run", "seconds", "ratio");
    std::printf("%-44s %9.2f %9.2f\n", "max(all downloads, all installs) + one dl", bound, 1.0);
    std::printf("%-44s %9.2f %9.2f  (goal <= 1.15: %s)\n", "quenvo-cli install (pipelined)",
                pipelined, pipelined / bound, pipelined / bound <= 1.15 ? "met" : "missed");
    std::printf("%-44s %9.2f %9.2f  (computed)\n", "window: downloads, 2 s, (2 s + install) each",
                window, window / bound);
    std::printf("\npipelined vs window: %.2f s saved (%.0f%%)\n", window - pipelined,
                100.0 * (window - pipelined) / window);
    return 0;
}
