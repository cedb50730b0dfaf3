/*
 * Checks RunUninstall, which turns a decision, an entry, UninstallOperations and a busy-retry
 * policy into a status, a note, a restart flag and counts. FakeMachine stands in for the system
 * operations: it hands out one scripted ProgramEnd per start and answers each registry recheck
 * with a fixed flag, counting both. The cases show that the registry is rechecked only after an
 * ending taken as success, and that busy code 1618 starts the program again after a wait. They
 * also show that NeedsAPerson starts nothing. ListsEntry's matching of entries is checked last.
 */
#include "core/uninstall/uninstall_run.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::uninstall {
namespace {

using namespace std::chrono_literals;

// Every decision carries the same command, which FakeMachine's start asserts.
UninstallDecision Decision(UninstallWay way) {
    UninstallDecision decision;
    decision.way = way;
    decision.command = {"C:\\App\\uninst.exe", "/S"};
    return decision;
}

// Operations whose program ends as `ends` say, one end per start, and whose registry lists
// the entry while `listed` holds.
struct FakeMachine {
    // Ends are used in start order. at throws std::out_of_range if RunUninstall starts more often
    // than ends were given.
    std::vector<platform::ProgramEnd> ends;
    bool listedAfter = false;
    // Counts starts and also indexes the next end.
    int starts = 0;
    int scans = 0;

    // The lambdas capture this, so the operations are only valid while this FakeMachine lives.
    UninstallOperations operations() {
        UninstallOperations operations;
        operations.startAndWaitForAll = [this](const std::string& program,
                                               const std::string& parameters) {
            EXPECT_EQ(program, "C:\\App\\uninst.exe");
            EXPECT_EQ(parameters, "/S");
            const platform::ProgramEnd end = ends.at(static_cast<std::size_t>(starts));
            ++starts;
            return end;
        };
        // Ignores which entry is asked about and only counts the recheck.
        operations.stillListed = [this](const UninstallEntry&) {
            ++scans;
            return listedAfter;
        };
        return operations;
    }
};

platform::ProgramEnd Exit(int code) {
    return platform::ProgramEnd(code);
}

// A timed-out end carries no exit code. Its stoppedAfter of 7 s is the figure the expected note
// reports.
platform::ProgramEnd TimedOut() {
    platform::ProgramEnd end;
    end.timedOut = true;
    end.stoppedAfter = 7s;
    return end;
}

TEST(UninstallRunTest, ExitCodesAndTheRegistryDecide) {
    struct RunCase {
        const char* What;
        UninstallWay Way;
        std::vector<platform::ProgramEnd> Ends;
        bool ListedAfter;
        UninstallStatus Status;
        std::string Note;
        bool Restart;
        int Scans;
    };
    const auto quiet = UninstallWay::QuietCommand;
    const auto msi = UninstallWay::WindowsInstaller;
    // 0 and 1707 are success. 3010 and 1641 are success with a restart pending and a note naming
    // the code. If the entry is still listed afterwards, the status becomes Failed and the restart
    // flag is cleared. 1605 on the Windows Installer way means NotInstalled with no recheck, even
    // though the fake would say listed. From any other program, 1605 is a plain failure. A default
    // ProgramEnd means the program never started.
    const RunCase cases[] = {
        {"done", quiet, {Exit(0)}, false, UninstallStatus::Uninstalled, "", false, 1},
        {"1707 is done", msi, {Exit(1707)}, false, UninstallStatus::Uninstalled, "", false, 1},
        {"restart",
         msi,
         {Exit(3010)},
         false,
         UninstallStatus::Uninstalled,
         "Reinicie el equipo para terminar la desinstalación (código 3010).",
         true,
         1},
        {"restart started",
         quiet,
         {Exit(1641)},
         false,
         UninstallStatus::Uninstalled,
         "Reinicie el equipo para terminar la desinstalación (código 1641).",
         true,
         1},
        {"still listed after success",
         quiet,
         {Exit(0)},
         true,
         UninstallStatus::Failed,
         "El desinstalador terminó, pero el programa sigue instalado.",
         false,
         1},
        {"still listed after restart",
         msi,
         {Exit(3010)},
         true,
         UninstallStatus::Failed,
         "El desinstalador terminó, pero el programa sigue instalado.",
         false,
         1},
        {"1605 of msiexec",
         msi,
         {Exit(1605)},
         true,
         UninstallStatus::NotInstalled,
         "Windows Installer no tiene instalado este producto (código 1605).",
         false,
         0},
        {"1605 of another program",
         quiet,
         {Exit(1605)},
         false,
         UninstallStatus::Failed,
         "El desinstalador terminó con el código 1605: esta acción solo es válida para "
         "productos ya instalados.",
         false,
         0},
        {"failure",
         quiet,
         {Exit(2)},
         false,
         UninstallStatus::Failed,
         "El desinstalador terminó con el código 2.",
         false,
         0},
        {"crash",
         quiet,
         {Exit(static_cast<int>(0xC0000005u))},
         false,
         UninstallStatus::Failed,
         "El desinstalador terminó con el código 3221225477 (0xC0000005).",
         false,
         0},
        {"no start",
         quiet,
         {platform::ProgramEnd()},
         false,
         UninstallStatus::Failed,
         "No se pudo iniciar el desinstalador.",
         false,
         0},
        {"time limit",
         quiet,
         {TimedOut()},
         false,
         UninstallStatus::Failed,
         "El desinstalador no terminó en 7 s y se detuvo",
         false,
         0},
        {"busy, then done",
         msi,
         {Exit(1618), Exit(0)},
         false,
         UninstallStatus::Uninstalled,
         "",
         false,
         1},
        {"busy three times",
         msi,
         {Exit(1618), Exit(1618), Exit(1618)},
         false,
         UninstallStatus::Failed,
         "Ya hay otra instalación en curso (código 1618). Se intentó 3 veces.",
         false,
         0},
    };
    // Each case gets a fresh machine and busy policy. Replacing busy.wait counts waits instead of
    // sleeping.
    for (const RunCase& c : cases) {
        // Aggregate initialisation fills ends and listedAfter, in member order.
        FakeMachine machine{c.Ends, c.ListedAfter};
        install::BusyRetry busy;
        int waits = 0;
        busy.wait = [&waits](std::chrono::milliseconds) { ++waits; };
        // A default entry is enough because the fake ignores it.
        const UninstallResult result =
            RunUninstall(Decision(c.Way), UninstallEntry(), machine.operations(), busy);
        EXPECT_EQ(result.status, c.Status) << c.What;
        EXPECT_EQ(result.note, c.Note) << c.What;
        EXPECT_EQ(result.restartPending, c.Restart) << c.What;
        EXPECT_EQ(machine.scans, c.Scans) << c.What;
        // All scripted ends must be used: three 1618s give 3 starts and 2 waits before Failed, so
        // waits always equal starts minus one.
        EXPECT_EQ(result.starts, static_cast<int>(c.Ends.size())) << c.What;
        EXPECT_EQ(waits, static_cast<int>(c.Ends.size()) - 1) << c.What;
        // timedOut follows the last end only.
        EXPECT_EQ(result.timedOut, c.Ends.back().timedOut) << c.What;
        // The reported command line quotes the program, then adds a blank and the parameters.
        EXPECT_EQ(result.commandLine, "\"C:\\App\\uninst.exe\" /S") << c.What;
    }
}

// Without a busy policy argument, the default one is used. Neither a start nor a scan may happen.
TEST(UninstallRunTest, NothingStartsWhenAPersonIsNeeded) {
    FakeMachine machine;
    const UninstallResult result =
        RunUninstall(Decision(UninstallWay::NeedsAPerson), UninstallEntry(), machine.operations());
    EXPECT_EQ(result.status, UninstallStatus::Failed);
    EXPECT_EQ(result.note, "No se puede desinstalar sin intervención.");
    EXPECT_EQ(machine.starts, 0);
    EXPECT_EQ(machine.scans, 0);
}

// An entry is listed when some entry has the same root, the same view and the same key name
// ignoring case. A different view or root alone makes it another entry, and an empty list lists
// nothing.
TEST(UninstallRunTest, AnEntryIsTheSameByRootViewAndKeyName) {
    UninstallEntry entry;
    entry.root = platform::RegistryRoot::LocalMachine;
    entry.view = 0;
    entry.keyName = "{ABC}";
    UninstallEntry sameKeyOtherCase = entry;
    sameKeyOtherCase.keyName = "{abc}";
    UninstallEntry otherView = entry;
    otherView.view = 1;
    UninstallEntry otherRoot = entry;
    otherRoot.root = platform::RegistryRoot::CurrentUser;
    EXPECT_TRUE(ListsEntry({otherView, sameKeyOtherCase}, entry));
    EXPECT_FALSE(ListsEntry({otherView, otherRoot}, entry));
    EXPECT_FALSE(ListsEntry({}, entry));
}

} // namespace
} // namespace quenvo::uninstall
