// Inventory build and reconciliation at the sizes of real machines and catalogues:
// a system.reg of 5,000 uninstall entries among 200,000 other keys, and MarkInstalled
// for 10,000 applications against 2,000 and 5,000 installed programs, beside the
// straightforward match (every installed name searched for every application), which
// must mark the same applications.
//
// Usage: bench_inventory [work folder]   (default: a new folder under /tmp)
#include "core/inventory/installed_marks.h"
#include "core/inventory/substring_automaton.h"
#include "core/inventory/uninstall_scan.h"
#include "platform/formats/ascii_text.h"
#include "platform/formats/wine_registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Each timed block runs kRuns times, and only the fastest run is kept.
constexpr int kUninstallEntries = 5000;
constexpr int kOtherKeys = 200000;
constexpr int kApplications = 10000;
constexpr int kRuns = 5;

// Names are two of these 24 words plus a serial, for example "Photo Zip 17". The serial keeps the
// names unique within one series of calls.
const char* const kWords[] = {"Alpha",  "Beta",   "Photo",  "Viewer", "Editor",  "Studio",
                              "Player", "Zip",    "Tool",   "Office", "Media",   "Net",
                              "Code",   "Sync",   "Mail",   "Paint",  "Audio",   "Video",
                              "Cloud",  "Backup", "Driver", "Update", "Runtime", "Suite"};

// Creates the distribution on each call but draws from the shared engine, so the names depend only
// on the seed and the order of calls.
std::string randomName(std::mt19937& random, int serial) {
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    return std::string(kWords[word(random)]) + " " + kWords[word(random)] + " " +
           std::to_string(serial);
}

// The fixed seed 7 makes every run write the same file. The path is returned as text.
std::string writeSystemReg(const fs::path& prefix) {
    std::mt19937 random(7);
    fs::create_directories(prefix);
    const fs::path file = prefix / "system.reg";
    std::ofstream out(file, std::ios::binary);
    out << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    for (int i = 0; i < kOtherKeys; ++i) {
        char guid[64];
        // Writes i as 8 hex digits and as 12 decimal digits. For example, i = 26 gives
        // {0000001A-0000-4000-8000-000000000026}, so every key is unique.
        std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-%012d}", i, i);
        out << "[Software\\\\Classes\\\\CLSID\\\\" << guid
            << "] 1700000000\n#time=1d9a0b0c0d0e0f0\n"
            << "@=\"Component " << i << "\"\n\"ThreadingModel\"=\"Both\"\n"
            << "\"Flags\"=dword:00000001\n\n";
    }
    // Even entries go under the Wow6432Node branch and odd ones directly under Software. The
    // version is i % 10 and i % 7, so i = 23 gives 3.2.
    for (int i = 0; i < kUninstallEntries; ++i) {
        const char* branch = i % 2 == 0 ? "Software\\\\Wow6432Node\\\\" : "Software\\\\";
        const std::string name = randomName(random, i);
        out << "[" << branch << "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{" << i
            << "}] 1700000000\n#time=1d9a0b0c0d0e0f0\n"
            << "\"DisplayName\"=\"" << name << "\"\n\"Publisher\"=\"Maker " << i % 97 << "\"\n"
            << "\"DisplayVersion\"=\"" << i % 10 << "." << i % 7 << "\"\n"
            << "\"InstallDate\"=\"20240315\"\n"
            << "\"InstallLocation\"=\"C:\\\\Program Files\\\\App " << i << "\"\n"
            << "\"UninstallString\"=\"C:\\\\Program Files\\\\App " << i << "\\\\uninst.exe\"\n"
            << "\"EstimatedSize\"=dword:00001000\n\n";
    }
    return file.string();
}

// The first row whose upper-cased name holds each application's upper-cased search name,
// found by searching every name for every application.
std::vector<std::size_t> scanEveryName(quenvo::CatalogTree& tree,
                                       const std::vector<quenvo::TInstalledProgram>& rows) {
    // Upper-cases the installed names once, so the inner loop only searches.
    std::vector<std::string> upperNames;
    for (const quenvo::TInstalledProgram& row : rows) {
        upperNames.push_back(quenvo::formats::upperCaseAscii(row.Name));
    }
    std::vector<std::size_t> found;
    // Level 0 nodes are categories and are skipped. The result has one entry per application, in
    // visit order.
    tree.forEachNode([&](quenvo::CatalogNode& node) {
        if (node.level() == 0) {
            return;
        }
        const std::string key = quenvo::formats::upperCaseAscii(node.Entry.SearchName);
        // rows.size() means not found. The loop condition stops at once on an empty search name,
        // so an empty name keeps this value.
        std::size_t first = rows.size();
        // The earliest row in row order wins, which is why the loop breaks on the first hit.
        for (std::size_t i = 0; i < upperNames.size() && !key.empty(); ++i) {
            if (upperNames[i].find(key) != std::string::npos) {
                first = i;
                break;
            }
        }
        found.push_back(first);
    });
    return found;
}

// Whether MarkInstalled marks every application with the row the scan found, and only those.
bool marksAgree(quenvo::CatalogTree& tree, const std::vector<quenvo::TInstalledProgram>& rows,
                const std::vector<std::size_t>& scanned) {
    // Clears the marks left by the timed runs first, so only this call of MarkInstalled is judged.
    tree.forEachNode([](quenvo::CatalogNode& node) {
        node.Entry.IsInstalled.clear();
        node.Entry.Installed.clear();
        node.Entry.CurrentVersion.clear();
    });
    quenvo::MarkInstalled(tree, rows, '.');
    bool agree = true;
    std::size_t i = 0;
    tree.forEachNode([&](quenvo::CatalogNode& node) {
        if (node.level() == 0) {
            return;
        }
        // Indexes scanned by visit order. This relies on forEachNode visiting the nodes in the
        // same order as in scanEveryName.
        const std::size_t row = scanned[i++];
        // A found row needs the mark "si" and that row's version, while a miss needs an empty
        // mark. Once agree is false it stays false.
        agree = agree && (row < rows.size() ? node.Entry.IsInstalled == "si" &&
                                                  node.Entry.CurrentVersion == rows[row].Version
                                            : node.Entry.IsInstalled.empty());
    });
    return agree;
}

// Starts from 1e300 so that the first run always replaces it. The side effects of the last run are
// the ones kept.
template <typename F> double bestMilliseconds(F&& run) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // The default folder name carries the process id, so runs at the same time do not share a
    // folder.
    const fs::path work = argc > 1 ? fs::path(argv[1])
                                   : fs::temp_directory_path() /
                                         ("quenvo-bench-inventory-" + std::to_string(getpid()));
    const fs::path prefix = work / "prefix";
    const std::string systemReg = writeSystemReg(prefix);
    // Overwrites any existing value before the registry reader is created below.
    setenv("WINEPREFIX", prefix.c_str(), 1);
    std::printf("system.reg: %.1f MB, %d uninstall entries among %d other keys; best of %d runs\n",
                static_cast<double>(fs::file_size(systemReg)) / 1e6, kUninstallEntries, kOtherKeys,
                kRuns);

    std::size_t keys = 0;
    // The key count kept is the one from the last run.
    const double parse =
        bestMilliseconds([&] { keys = quenvo::formats::WineRegistry::load(systemReg).keyCount(); });
    std::printf("parse system.reg (%zu keys):            %8.1f ms\n", keys, parse);

    std::vector<quenvo::TInstalledProgram> rows;
    const double build = bestMilliseconds([&] {
        const auto registry = quenvo::platform::createRegistryReader();
        quenvo::BuildInventory(rows, *registry, quenvo::NameLessIgnoringAsciiCase);
    });
    std::printf("inventory build, ASCII order (%zu rows):  %8.1f ms\n", rows.size(), build);

    // 10,000 applications in 100 categories; about one in ten names an installed program.
    std::mt19937 random(11);
    // Builds 100 categories of 100 applications each.
    quenvo::CatalogTree tree;
    for (int c = 0; c < kApplications / 100; ++c) {
        quenvo::CatalogNode* category = tree.addChild(nullptr);
        for (int a = 0; a < 100; ++a) {
            const int serial = c * 100 + a;
            quenvo::CatalogNode* node = tree.addChild(category);
            // Every tenth application takes an installed name. Serial 30, for example, takes
            // rows[30 % rows.size()], so rows must not be empty here. The other names end in a
            // six-digit serial of at least 100000. Installed serials stay below 5000, so no
            // installed name can contain them.
            node->Entry.SearchName = serial % 10 == 0
                                         ? rows[static_cast<std::size_t>(serial) % rows.size()].Name
                                         : randomName(random, 100000 + serial);
            node->Entry.DownloadSizeBytes = std::to_string(serial * 1000);
        }
    }
    // Runs with the first 2000 rows and then with all of them. rows must hold at least 2000
    // entries for the first range.
    for (const std::size_t installed : {std::size_t{2000}, rows.size()}) {
        const std::vector<quenvo::TInstalledProgram> some(
            rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(installed));
        const double mark = bestMilliseconds([&] { quenvo::MarkInstalled(tree, some, '.'); });
        // These string_views point into the tree and into some, so they stay valid only while
        // neither is changed.
        std::vector<std::string_view> searchNames;
        tree.forEachNode([&](quenvo::CatalogNode& node) {
            if (node.level() != 0) {
                searchNames.push_back(node.Entry.SearchName);
            }
        });
        std::vector<std::string_view> installedNames;
        for (const quenvo::TInstalledProgram& row : some) {
            installedNames.push_back(row.Name);
        }
        // Times building the automaton plus one pass over the installed names, which is the match
        // part alone.
        const double match = bestMilliseconds(
            [&] { quenvo::SubstringAutomaton(searchNames).firstContaining(installedNames); });
        std::vector<std::size_t> scanned;
        const double scan = bestMilliseconds([&] { scanned = scanEveryName(tree, some); });
        // Counts the applications the scan found, since a value below some.size() means found.
        int marked = 0;
        for (const std::size_t row : scanned) {
            marked += row < some.size();
        }
        // Runs after all the timings, so the comparison has no effect on the measured times.
        const bool same = marksAgree(tree, some, scanned);
        std::printf("%d applications x %zu installed programs (%d marked):\n", kApplications,
                    installed, marked);
        std::printf("  MarkInstalled (one pass, sizes included): %8.1f ms\n", mark);
        std::printf("  its match alone (automaton and pass):      %8.1f ms\n", match);
        // The ratio shows how many times slower the full scan is than the match alone. A
        // disagreement prints in capitals to stand out.
        std::printf("  every name for every application:         %8.1f ms  (%.0f x the match; same "
                    "marks: %s)\n",
                    scan, scan / match, same ? "yes" : "NO");
    }

    // Removes only the default folder. A folder given on the command line is kept.
    if (argc <= 1) {
        fs::remove_all(work);
    }
    return 0;
}
