// Loading a large catalogue: the walk into the tree against parsing alone.
//
// Each measurement runs in a child process so that its peak memory is its own.
// Usage: bench_catalogue [applications] [categories]
#include "core/catalogue/catalogue_json.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds one JSON object of categories, each an object of applications with thirteen string
// fields. Each category gets applications / categories entries and the remainder is dropped: 10005
// applications in 100 categories give 100 per category, 10000 in all.
std::string makeCatalogue(int applications, int categories) {
    std::string json = "{";
    const int perCategory = applications / categories;
    for (int c = 0; c < categories; ++c) {
        // The first key of an object opens with a bare quote and every later one with a comma, so
        // no trailing comma is ever written.
        json += (c == 0 ? "\"" : ",\"") + std::string("Categoria ") + std::to_string(c) + "\":{";
        for (int a = 0; a < perCategory; ++a) {
            // Ids run on across categories, so every application name is unique: with 100 per
            // category, category 2 starts at 200.
            const std::string id = std::to_string(c * perCategory + a);
            json += (a == 0 ? "\"" : ",\"") + std::string("Aplicacion ") + id + "\":{" +
                    "\"search\":\"App " + id + "\",\"exe\":\"app" + id + "_setup.exe\"," +
                    "\"path\":\"C:\\\\Program Files\\\\App" + id + "\",\"version\":\"1.0." + id +
                    "\",\"description\":\"Una aplicacion de prueba con una descripcion\"," +
                    "\"size\":\"52428800\",\"url\":\"https://descargas.example/app" + id +
                    "_setup.exe\",\"flag1\":\"1\",\"flag2\":\"/S\",\"flag3\":\"\"," +
                    "\"flag4\":\"\",\"flag5\":\"\",\"image\":\"" + std::to_string(11 + a % 40) +
                    "\"}";
        }
        json += "}";
    }
    return json + "}";
}

struct Measurement {
    double Milliseconds = 0;
    long PeakKilobytes = 0;
};

// Runs work the given number of times in a forked child and returns the mean time per run and the
// child's peak resident size, which wait4 reports in kilobytes on Linux. The child starts as a
// copy of this process, so its peak includes memory already held here.
Measurement measure(const std::function<void()>& work, int repeats) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i) {
            work();
        }
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        const double each = spent.count() / repeats;
        if (write(pipeEnds[1], &each, sizeof(each)) != sizeof(each)) {
            // _exit skips the atexit handlers and the stdio flush inherited from the parent, so
            // output buffered before fork is not written twice.
            _exit(1);
        }
        _exit(0);
    }
    // With the write end closed here, read sees end of file if the child dies before writing, so
    // an abort inside work ends in "measurement failed" instead of a hang.
    close(pipeEnds[1]);
    Measurement result;
    if (read(pipeEnds[0], &result.Milliseconds, sizeof(result.Milliseconds)) !=
        sizeof(result.Milliseconds)) {
        std::fprintf(stderr, "measurement failed\n");
        std::exit(1);
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    result.PeakKilobytes = usage.ru_maxrss;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const int applications = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int categories = argc > 2 ? std::atoi(argv[2]) : 100;
    const std::string path =
        (std::filesystem::temp_directory_path() / "quenvo-bench-bdzal12.json").string();
    const std::string json = makeCatalogue(applications, categories);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any child reads it.
    std::ofstream(path, std::ios::binary) << json;

    const int repeats = 20;
    // An empty task gives the peak of a forked child that does nothing; it is subtracted below so
    // each figure shows only what parsing or loading adds.
    const Measurement idle = measure([] {}, 1);
    const Measurement parse = measure(
        [&path] {
            auto document = quenvo::LoadJsonFile(path);
            if (!document) {
                std::abort();
            }
        },
        repeats);
    const Measurement load = measure(
        [&path] {
            quenvo::CatalogTree tree;
            quenvo::CatalogueWalkState state;
            quenvo::LoadCatalogue(tree, state, path);
            // An empty tree aborts the child, which then writes nothing, so measure exits with
            // "measurement failed" instead of timing a load that did no work.
            if (tree.nodeCount() == 0) {
                std::abort();
            }
        },
        repeats);
    std::filesystem::remove(path);

    std::printf("catalogue: %d applications in %d categories, %.1f MB of JSON\n", applications,
                categories, static_cast<double>(json.size()) / 1e6);
    std::printf("%-28s %10s %14s\n", "", "ms each", "peak RSS (MB)");
    std::printf("%-28s %10.2f %14.1f\n", "simdjson parse of the file", parse.Milliseconds,
                static_cast<double>(parse.PeakKilobytes - idle.PeakKilobytes) / 1024.0);
    std::printf("%-28s %10.2f %14.1f\n", "LoadCatalogue (parse+walk)", load.Milliseconds,
                static_cast<double>(load.PeakKilobytes - idle.PeakKilobytes) / 1024.0);
    std::printf("ratio load/parse: %.2f\n", load.Milliseconds / parse.Milliseconds);
    return 0;
}
