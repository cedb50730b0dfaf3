/*
 * Drives InstallationSequence through a fake host that records each host call, each machine
 * operation and each pause in one ordered log, then compares that log with the exact expected
 * sequence. A run takes the snapshot, pauses before each job and installs only downloaded jobs of
 * known kinds, in list order, numbering them on from the snapshot's count. It ends with the
 * closing steps: final line, question, catalogue reload, a short pause, reconciliation and close.
 * The tests cover exit codes with retries and restart notes, operations that throw, archive
 * extraction, an empty list, the web visit and a host that stops answering partway.
 */
#include "core/install/installation_sequence.h"
#include "core/log/run_log.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvo::install {
namespace {

using namespace std::chrono_literals;

// A host that writes every call, with the machine operations and the pauses, into one log,
// so that a test reads the whole sequence in order. It stops answering from the call
// named `stopAt` on, as the windows do once the program is ending.
class FakeHost final : public InstallationHost {
  public:
    // Returns `taken` as the test filled it, or nullopt once the host has stopped answering.
    std::optional<InstallationSnapshot> snapshot() override {
        if (!answer("snapshot")) {
            return std::nullopt;
        }
        return taken;
    }
    // The entry holds the job's index in the full list (skipped jobs included), the running
    // install number, the status line and, for a copy, its paths, so a test sees what the sequence
    // announces before it acts.
    bool beginJob(const JobStart& start) override {
        std::string entry = "begin " + std::to_string(start.job) + " " +
                            std::to_string(start.installCount) + " [" + start.line + "] " +
                            JobStatusName(start.status);
        if (start.copy) {
            entry += " copy " + start.copy->source + " -> " + start.copy->target;
        }
        return answer(entry);
    }
    bool setJobResult(std::size_t job, const InstallResult& result) override {
        // The note is bracketed only when non-empty, so a bare "status N Failed" means no note was
        // given.
        return answer("status " + std::to_string(job) + " " + JobStatusName(result.status) +
                      (result.note.empty() ? "" : " [" + result.note + "]"));
    }
    bool recordPlaced(std::size_t job, const PlacedFiles& placed) override {
        std::string entry = "placed " + std::to_string(job) + " " + placed.folder + ":";
        for (const std::string& file : placed.files) {
            entry += " " + file;
        }
        return answer(entry);
    }
    bool showLine(const std::string& line) override { return answer("line [" + line + "]"); }
    std::optional<bool> askToVisitWeb(const InstallationOutcome& outcome) override {
        summary = outcome.summaryText();
        if (!answer("ask")) {
            return std::nullopt;
        }
        return visitWeb;
    }
    bool openHomePage() override { return answer("open home page"); }
    bool reloadCatalogue() override { return answer("reload catalogue"); }
    bool reconcileInstalled() override { return answer("reconcile"); }
    bool close() override { return answer("close"); }

    // Operations log directly instead of through answer, so they keep logging after the host
    // stops; that is how the stop test sees a start before the refused status. File names choose
    // failures: "broken" archives fail to extract, "Gone" sources fail to copy and "missing"
    // programs fail to start.
    InstallOperations operations() {
        InstallOperations ops;
        ops.createFolder = [this](const std::string& folder) {
            log.push_back("create folder " + folder);
            return true;
        };
        ops.extractArchive =
            [this](const std::string& archive,
                   const std::string& folder) -> std::optional<std::vector<std::string>> {
            log.push_back("extract " + archive + " -> " + folder);
            if (archive.find("broken") != std::string::npos) {
                return std::nullopt;
            }
            // Every extraction reports one file, the folder plus "unpacked.exe", which the placed
            // entry then lists.
            return std::vector<std::string>{folder + "unpacked.exe"};
        };
        ops.extractSetup = [this](const std::string& archive,
                                  const std::string& folder) -> std::optional<ExtractedSetup> {
            log.push_back("extract setup " + archive + " -> " + folder);
            if (archive.find("broken") != std::string::npos) {
                return std::nullopt;
            }
            // The setup is reported as unpacked into a "private/" subfolder, so the start that
            // follows shows whether the sequence uses the returned folder rather than the plan's
            // own path.
            return ExtractedSetup{folder + "private/", {}};
        };
        ops.forceCopyFile = [this](const std::string& source, const std::string& target) {
            log.push_back("copy " + source + " -> " + target);
            return source.find("Gone") == std::string::npos;
        };
        ops.startProgramAndWait = [this](const std::string& program,
                                         const std::string& parameters) -> std::optional<int> {
            log.push_back("start " + program + " [" + parameters + "]");
            if (program.find("missing") != std::string::npos) {
                return std::nullopt;
            }
            // Each start takes the program's next code; the last one repeats.
            std::vector<int>& codes = exitCodes[program];
            // A program without codes exits with 0.
            if (codes.empty()) {
                return 0;
            }
            const int code = codes.front();
            // For example, {1618, 1618, 0} gives 1618, 1618 and then 0 on every later start;
            // {1707} gives 1707 each time.
            if (codes.size() > 1) {
                codes.erase(codes.begin());
            }
            return code;
        };
        // Returns nullopt for every request after logging it.
        ops.createShortcut = [this](const ShortcutRequest& s) -> std::optional<std::string> {
            log.push_back("shortcut " + s.name + " -> " + s.target + " in " + s.workingFolder);
            return std::nullopt;
        };
        return ops;
    }
    // Pauses are logged in milliseconds and return at once, so no test waits for real.
    InstallationSequence::Wait waits() {
        return [this](std::chrono::milliseconds pause) {
            log.push_back("wait " + std::to_string(pause.count()));
        };
    }
    // Jobs are appended in order; `downloaded` false marks a job the sequence must skip.
    void addJob(const std::string& file, const std::string& kind, bool downloaded,
                const std::string& args = {}) {
        taken.jobs.push_back({{file, kind, args}, downloaded});
    }
    void run() {
        // 2000 ms is the pause logged before each job, and 500 ms the one between the catalogue
        // reload and the reconciliation, as the expected logs show.
        InstallationSequence sequence(*this, operations(), {2000ms, 500ms}, waits());
        sequence.run();
    }

    // An empty job list, download folder "D/", portable folder "P/" and separator '/', then the
    // count already installed and the total that the status lines show.
    InstallationSnapshot taken{{}, {"D/", "P/", '/'}, 0, 0};
    // Keys are full program paths such as "D/zero.exe".
    std::map<std::string, std::vector<int>> exitCodes;
    bool visitWeb = false;
    std::string summary;
    // Prefix of the first entry to refuse; empty means the host answers every call.
    std::string stopAt;
    std::vector<std::string> log;

  private:
    bool answer(const std::string& entry) {
        // rfind at position 0 is a prefix test. Once it matches, stopped_ stays set, so that call
        // and every later host call return false and are not logged.
        if (!stopAt.empty() && entry.rfind(stopAt, 0) == 0) {
            stopped_ = true;
        }
        if (stopped_) {
            return false;
        }
        log.push_back(entry);
        return true;
    }
    bool stopped_ = false;
};

// How every run ends while the host keeps answering and visitWeb is false.
const std::vector<std::string> kClosing = {"line [Todas las Aplicaciones Instaladas !! ]",
                                           "ask",
                                           "reload catalogue",
                                           "wait 500",
                                           "reconcile",
                                           "close"};

std::vector<std::string> join(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST(InstallationSequenceTest, InstallsDownloadedJobsInListOrderThenCloses) {
    FakeHost host;
    host.addJob("Tool.exe", "p3", true);
    host.addJob("Stopped.exe", "3", false);
    host.addJob("Other.exe", "5", true);
    host.addJob("Empty.exe", "", true);
    host.addJob("Gone.exe", "p3", true);
    host.addJob("setup.exe", "1", true, "/S");
    host.addJob("missing.exe", "3", true);
    // Only downloaded jobs of known kinds count. Stopped.exe (not downloaded), Other.exe ("5") and
    // Empty.exe (no kind) get no begin. Indexes still keep list positions, so Gone.exe is job 4,
    // while the install numbers run 1 to 4.
    host.taken.installTotal = 4;
    host.run();

    // The p3 job announces its copy, then creates the folder, copies, sets its status, and only
    // then makes the shortcut and records the placed file. Gone.exe's failed copy ends its job
    // with no shortcut or placed entry, and missing.exe's failed start carries a note.
    const std::vector<std::string> expected = join(
        {
            "snapshot",
            "wait 2000",
            "begin 0 1 [Instalando Software 1 de 4] Installing copy D/Tool.exe -> P/Tool/Tool.exe",
            "create folder P/Tool/",
            "copy D/Tool.exe -> P/Tool/Tool.exe",
            "status 0 Succeeded",
            "shortcut Tool -> P/Tool/Tool.exe in P/Tool",
            "placed 0 P/Tool: P/Tool/Tool.exe",
            "wait 2000",
            "begin 4 2 [Instalando Software 2 de 4] Installing copy D/Gone.exe -> P/Gone/Gone.exe",
            "create folder P/Gone/",
            "copy D/Gone.exe -> P/Gone/Gone.exe",
            "status 4 Failed",
            "wait 2000",
            "begin 5 3 [Instalando Software 3 de 4] Installing",
            "start D/setup.exe [/S]",
            "status 5 Succeeded",
            "wait 2000",
            "begin 6 4 [Instalando Software 4 de 4] Installing",
            "start D/missing.exe []",
            "status 6 Failed [No se pudo iniciar el programa de instalación.]",
        },
        kClosing);
    EXPECT_EQ(host.log, expected);
}

TEST(InstallationSequenceTest, ExitCodesDecideTheStatusAndARestartIsRemembered) {
    FakeHost host;
    // The crash code -1073741819 is shown as its unsigned 32-bit value, -1073741819 + 4294967296 =
    // 3221225477, with hexadecimal. Code 1618 is retried, so busy.exe fails after three starts
    // while freed.exe succeeds on its third.
    const struct {
        const char* file;
        std::vector<int> codes;
        const char* status;
    } cases[] = {
        {"zero.exe", {0}, "status 0 Succeeded"},
        {"present.exe", {1707}, "status 1 Succeeded"},
        {"reboot.exe",
         {3010},
         "status 2 Succeeded [Reinicie el equipo para terminar la instalación (código 3010).]"},
        {"rebooting.exe",
         {1641},
         "status 3 Succeeded [Reinicie el equipo para terminar la instalación (código 1641).]"},
        {"fatal.exe",
         {1603},
         "status 4 Failed [El instalador terminó con el código 1603: error grave durante la "
         "instalación.]"},
        {"odd.exe", {3}, "status 5 Failed [El instalador terminó con el código 3.]"},
        {"crash.exe",
         {-1073741819},
         "status 6 Failed [El instalador terminó con el código 3221225477 (0xC0000005).]"},
        {"busy.exe",
         {1618},
         "status 7 Failed [Ya hay otra instalación en curso (código 1618). Se intentó 3 veces.]"},
        {"freed.exe", {1618, 1618, 0}, "status 8 Succeeded"},
    };
    for (const auto& c : cases) {
        // Kind 3 starts each program without switches. Codes are keyed by the path the plan builds
        // from "D/".
        host.addJob(c.file, "3", true);
        host.exitCodes["D/" + std::string(c.file)] = c.codes;
    }
    const test::Sandbox sandbox;
    // A run log in a sandbox lets the test read what the sequence wrote. It is cleared after the
    // run so it does not stay current for later tests.
    SetCurrentRunLog(std::make_shared<RunLog>(sandbox.path()));
    const std::string logPath = CurrentRunLog()->path();
    host.run();
    SetCurrentRunLog(nullptr);
    std::vector<std::string> statuses;
    for (const std::string& entry : host.log) {
        if (entry.starts_with("status")) {
            statuses.push_back(entry);
        }
    }
    ASSERT_EQ(statuses.size(), std::size(cases));
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i], cases[i].status);
    }
    // A busy program is started three times in all, the pause before each new start.
    const auto busyStart = std::find(host.log.begin(), host.log.end(), "start D/busy.exe []");
    ASSERT_NE(busyStart, host.log.end());
    // Retries pause 30000 ms, not the configured 2000. The failed status follows the third start
    // directly, with no further pause.
    EXPECT_EQ(std::vector<std::string>(busyStart, busyStart + 6),
              (std::vector<std::string>{"start D/busy.exe []", "wait 30000", "start D/busy.exe []",
                                        "wait 30000", "start D/busy.exe []", cases[7].status}));
    // The summary counts successes (zero, present, reboot, rebooting, freed: 5 of 9) and lists
    // failures in job order. It adds the restart line because a 3010 or 1641 success occurred, and
    // ends with the run log's path.
    EXPECT_EQ(host.summary, "Aplicaciones instaladas: 5 de 9.\n"
                            "Fallaron: fatal.exe, odd.exe, crash.exe, busy.exe.\n"
                            "Reinicie el equipo para terminar la instalación.\n"
                            "Registro de esta ejecución: " +
                                logPath);
    // Each installation is in the run's log with its command line and whole exit code.
    const std::string log = test::ReadFile(logPath);
    // The entry holds the quoted command and the raw exit code, even for a success that carries a
    // restart note.
    EXPECT_NE(log.find("Instalación: reboot.exe; orden: \"D/reboot.exe\"; código de salida: 3010; "
                       "resultado: Exito"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Instalación: busy.exe; orden: \"D/busy.exe\"; código de salida: 1618; "
                       "resultado: ERROR"),
              std::string::npos)
        << log;
}

// A failure nobody expected, thrown by an operation on the installing thread, fails that
// job only: the next one is installed, the closing steps run and the run log tells.
TEST(InstallationSequenceTest, AnOperationThatThrowsFailsItsJobAndTheRunGoesOn) {
    test::Sandbox sandbox;
    auto log = std::make_shared<RunLog>(sandbox.path());
    SetCurrentRunLog(log);
    FakeHost host;
    host.addJob("memory.exe", "1", true);
    host.addJob("broken.zip", "4", true);
    host.addJob("Tool.exe", "p3", true);
    host.addJob("Link.exe", "p3", true);
    host.addJob("setup.exe", "1", true);
    host.taken.installTotal = 5;
    InstallOperations operations = host.operations();
    const auto start = operations.startProgramAndWait;
    // Wraps the fake's start so that only memory.exe throws; every other start still goes through
    // the logging fake.
    operations.startProgramAndWait = [start](const std::string& program,
                                             const std::string& parameters) {
        if (program == "D/memory.exe") {
            throw std::bad_alloc();
        }
        return start(program, parameters);
    };
    operations.extractSetup = [](const std::string&,
                                 const std::string&) -> std::optional<ExtractedSetup> {
        throw std::runtime_error("El archivo ZIP está dañado");
    };
    // Tool.exe's copy throws a plain int. Link.exe's copy succeeds, so for that job only its
    // shortcut throws.
    operations.forceCopyFile = [](const std::string&, const std::string& target) -> bool {
        if (target.find("Tool") != std::string::npos) {
            throw 42;
        }
        return true;
    };
    operations.createShortcut = [](const ShortcutRequest&) -> std::optional<std::string> {
        throw std::logic_error("shortcut");
    };
    InstallationSequence sequence(host, operations, {2000ms, 500ms}, host.waits());
    sequence.run();
    SetCurrentRunLog(nullptr);

    const auto has = [&](const std::string& entry) {
        return std::find(host.log.begin(), host.log.end(), entry) != host.log.end();
    };
    // bad_alloc gets a fixed memory note, a std::exception passes its message, and anything else
    // gets a generic note.
    EXPECT_TRUE(has("status 0 Failed [No hay memoria suficiente]"));
    EXPECT_TRUE(has("status 1 Failed [El archivo ZIP está dañado]"));
    EXPECT_TRUE(has("status 2 Failed [Error inesperado]"));
    // The shortcut comes after the success was given: it stands.
    EXPECT_TRUE(has("status 3 Succeeded"));
    EXPECT_TRUE(has("start D/setup.exe []"));
    EXPECT_TRUE(has("status 4 Succeeded"));
    EXPECT_TRUE(std::equal(kClosing.begin(), kClosing.end(), host.log.end() - kClosing.size()));
    // All five were attempted. The successes are Link.exe and setup.exe, since Link's throwing
    // shortcut does not count as a failure.
    EXPECT_EQ(sequence.outcome().attempted, 5);
    EXPECT_EQ(sequence.outcome().succeeded, 2);
    EXPECT_EQ(sequence.outcome().failed,
              (std::vector<std::string>{"memory.exe", "broken.zip", "Tool.exe"}));
    const std::string written = test::ReadFile(log->path());
    // memory.exe threw before any command started, so its entry has "ninguna" as the command.
    EXPECT_NE(written.find("Instalación: memory.exe; orden: ninguna; resultado: ERROR; duración: "),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("; nota: No hay memoria suficiente"), std::string::npos) << written;
}

TEST(InstallationSequenceTest, ArchivesAreExtractedBeforeAnythingStarts) {
    FakeHost host;
    host.addJob("setup.zip", "4", true, "/q");
    host.addJob("broken.zip", "4", true);
    host.addJob("Kit.zip", "p1", true);
    // With 2 already installed, numbering continues at 3 of 5.
    host.taken.installCount = 2;
    host.taken.installTotal = 5;
    host.run();
    // The zipped setup is unpacked and started from the folder extractSetup returns (D/private/),
    // with the job's switches. broken.zip fails without any start. The portable archive's placed
    // entry lists the extracted files, not the shortcut target.
    const std::vector<std::string> expected = join(
        {
            "snapshot",
            "wait 2000",
            "begin 0 3 [Instalando Software 3 de 5] Installing",
            "extract setup D/setup.zip -> D/",
            "start D/private/setup.exe [/q]",
            "status 0 Succeeded",
            "wait 2000",
            "begin 1 4 [Instalando Software 4 de 5] Installing",
            "extract setup D/broken.zip -> D/",
            "status 1 Failed",
            "wait 2000",
            "begin 2 5 [Instalando Software 5 de 5] Installing",
            "extract D/Kit.zip -> P/",
            "status 2 Succeeded",
            "shortcut Kit -> P/Kit/Kit.exe in P/Kit",
            "placed 2 P/Kit: P/unpacked.exe",
        },
        kClosing);
    EXPECT_EQ(host.log, expected);
}

TEST(InstallationSequenceTest, WithNothingToInstallTheClosingStepsStillRun) {
    FakeHost host;
    host.addJob("Skipped.exe", "", true);
    host.run();
    // With no job to run, no pause before a job is logged either.
    EXPECT_EQ(host.log, join({"snapshot"}, kClosing));
}

TEST(InstallationSequenceTest, VisitingTheWebOpensTheHomePageBeforeTheReconciliation) {
    FakeHost host;
    host.visitWeb = true;
    host.run();
    // With an empty job list, opening the home page comes after the question and before the
    // reload.
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"snapshot", "line [Todas las Aplicaciones Instaladas !! ]",
                                        "ask", "open home page", "reload catalogue", "wait 500",
                                        "reconcile", "close"}));
}

TEST(InstallationSequenceTest, AHostThatStopsAnsweringEndsTheSequenceAtOnce) {
    const std::vector<std::string> bothJobs = {"snapshot",
                                               "wait 2000",
                                               "begin 0 1 [Instalando Software 1 de 2] Installing",
                                               "start D/a.exe []",
                                               "status 0 Succeeded",
                                               "wait 2000",
                                               "begin 1 2 [Instalando Software 2 de 2] Installing",
                                               "start D/b.exe []",
                                               "status 1 Succeeded"};
    const auto closingUpTo = [&](std::size_t steps) {
        // The job part plus the first `steps` closing entries. The count includes "wait 500",
        // which is logged directly, so a refused reconcile still shows that pause.
        return join(bothJobs, {kClosing.begin(), kClosing.begin() + static_cast<long>(steps)});
    };
    // Stopping at "snapshot" logs nothing. Stopping at "begin" still shows the pause, since pauses
    // bypass answer. A stop anywhere in the closing steps drops every later step.
    const struct {
        const char* stopAt;
        std::vector<std::string> log;
    } cases[] = {
        {"snapshot", {}},
        {"begin", {"snapshot", "wait 2000"}},
        // The program already started ends; the next job is not begun.
        {"status",
         {"snapshot", "wait 2000", "begin 0 1 [Instalando Software 1 de 2] Installing",
          "start D/a.exe []"}},
        {"line", closingUpTo(0)},
        {"ask", closingUpTo(1)},
        {"reload", closingUpTo(2)},
        {"reconcile", closingUpTo(4)},
        {"close", closingUpTo(5)},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh host because stopped_ is never reset.
        FakeHost host;
        host.addJob("a.exe", "3", true);
        host.addJob("b.exe", "3", true);
        host.taken.installTotal = 2;
        host.stopAt = c.stopAt;
        host.run();
        EXPECT_EQ(host.log, c.log) << c.stopAt;
    }
}

} // namespace
} // namespace quenvo::install
