/*
 * Runs install jobs end to end in a sandboxed prefix. Each test writes the download, plans the job
 * with PlanInstall and executes the plan with the system operations. It then looks at the download
 * folder, the portable-programs folder, the desktop, and a record of the arguments that a setup
 * script received. The last two tests call ExecuteInstallPlan directly with hand-made operations.
 * They fix the order of its calls and how it handles a setup that timed out.
 */
#include "core/install/install_executor.h"
#include "support/file_size_limit.h"
#include "support/job_status_print.h"
#include "support/lnk_reader.h"
#include "support/sandbox.h"
#include "support/zip_maker.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// The machine as the runner sees it on Linux: a prefix with drive C, the portable-programs
// folder inside it, a download folder with a blank in its path, and a desktop.
class ExecuteInstallTest : public test::SandboxTest {
  protected:
    // Every folder a job reads or writes exists before each test; bin starts empty and serves as
    // the whole PATH in the setup test.
    void SetUp() override {
        fs::create_directories(folders.downloadFolder);
        fs::create_directories(folders.portableProgramsFolder);
        fs::create_directories(desktop);
        fs::create_directories(sandbox.path("bin"));
    }

    // A setup program: a script that writes its arguments to `record`.
    std::string setupScript() const {
        // Each argument is printed in brackets on its own line, so an argument such as
        // /D=C:\Program Files\Notas shows whether its blank survived inside one argument.
        return "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record + "'\n";
    }
    std::string download(const std::string& name, const std::string& content) const {
        // The path is given relative to the sandbox and must match folders.downloadFolder, whose
        // path holds a blank.
        return sandbox.write("temp dir/filesdw_007/" + name, content);
    }
    std::string downloadZip(const std::string& name, const std::vector<ZipEntry>& entries) const {
        const std::string path = folders.downloadFolder + name;
        test::MakeZip(path, entries);
        return path;
    }
    std::vector<std::string> desktopFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(desktop)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Nothing when the job is skipped.
    std::optional<JobStatus> run(const InstallJobFields& job) {
        // PlanInstall returning nothing means the job is skipped, which run reports as nullopt
        // rather than as a status.
        const auto plan = PlanInstall(job, folders);
        if (!plan) {
            return std::nullopt;
        }
        // The desktop is read through the lambda when the plan executes, so a test that clears
        // desktopFolder first runs with an empty desktop.
        return ExecuteInstallPlan(*plan, SystemInstallOperations([this] { return desktopFolder; }))
            .status;
    }

    // Declared first, so WINEPREFIX points at the sandbox prefix for the fixture's whole lifetime.
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const InstallFolders folders{sandbox.path("temp dir/filesdw_007") + "/",
                                 sandbox.path("prefix/drive_c/quenvo_portables") + "/", '/'};
    const std::string desktop = sandbox.path("prefix/drive_c/users/ana/Desktop");
    // A changeable copy: tests clear it to give the executor no desktop, while desktop stays the
    // folder the checks read.
    std::string desktopFolder = desktop;
    const std::string record = sandbox.path("argv.txt");
    const std::string portables = folders.portableProgramsFolder;
};

TEST_F(ExecuteInstallTest, SetupProgramsStartWithTheirSwitches) {
    // No Wine on this machine: Windows programs cannot be started.
    test::ScopedEnv path{"PATH", sandbox.path("bin")};
    // arguments is what the script recorded, or "-" when it never ran, so a Failed case also
    // proves that nothing was started.
    struct Case {
        InstallJobFields job;
        std::function<void()> prepare;
        JobStatus status;
        std::string arguments;
    };
    const std::string script = setupScript();
    // The first case splits its switches at blanks outside quotes and drops the quotes; kind 3
    // runs with no arguments even when given /S.
    const Case cases[] = {
        {{"setup.exe", "1", "/S /D=\"C:\\Program Files\\Notas\""},
         [&] { download("setup.exe", script); },
         JobStatus::Succeeded,
         "[/S]\n[/D=C:\\Program Files\\Notas]\n"},
        {{"setup.exe", "1", ""}, [&] { download("setup.exe", script); }, JobStatus::Succeeded, ""},
        {{"setup.exe", "3", "/S"},
         [&] { download("setup.exe", script); },
         JobStatus::Succeeded,
         ""},
        {{"setup.zip", "4", "/verysilent"},
         [&] {
             // For kind 4 the switches go to the setup.exe taken out of the archive.
             downloadZip("setup.zip", {{"setup.exe", script}});
         },
         JobStatus::Succeeded,
         "[/verysilent]\n"},
        {{"setup", "4", ""},
         [&] {
             // A kind 4 download without a .zip ending is still opened as an archive.
             downloadZip("setup", {{"setup.exe", script}});
         },
         JobStatus::Succeeded,
         ""},
        // Whatever cannot be started, or unpacked, is an error and starts nothing.
        {{"setup.exe", "1", "/S"},
         [&] { download("setup.exe", "plain text"); },
         JobStatus::Failed,
         "-"},
        {{"setup.exe", "3", ""}, [] {}, JobStatus::Failed, "-"},
        {{"setup.zip", "4", "/S"},
         [&] { download("setup.zip", "damaged"); },
         JobStatus::Failed,
         "-"},
        {{"setup.zip", "4", "/S"},
         [&] {
             // An entry that climbs out with ../ fails the extraction, and the check after the
             // loop confirms that no setup.exe landed beside the download folder.
             downloadZip("setup.zip", {{"../setup.exe", script}});
         },
         JobStatus::Failed,
         "-"},
        {{"pkg.msi", "2", ""}, [&] { download("pkg.msi", "msi"); }, JobStatus::Failed, "-"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty download folder and no record, so a file left by an
        // earlier case can be neither started nor read as this case's output.
        fs::remove_all(folders.downloadFolder);
        fs::create_directories(folders.downloadFolder);
        fs::remove(record);
        c.prepare();
        EXPECT_EQ(run(c.job), c.status) << c.job.installKind << " " << c.job.fileName;
        const std::string got = fs::exists(record) ? test::ReadFile(record) : "-";
        EXPECT_EQ(got, c.arguments) << c.job.installKind << " " << c.job.fileName;
        // No setup kind makes a shortcut, whatever its outcome.
        EXPECT_TRUE(desktopFiles().empty());
    }
    EXPECT_FALSE(fs::exists(sandbox.path("temp dir/setup.exe")));
}

TEST_F(ExecuteInstallTest, PortableProgramsArePlacedWithAShortcut) {
    struct Case {
        InstallJobFields job;
        std::function<void()> prepare;
        std::string program;
    };
    const Case cases[] = {
        {{"Notas.zip", "p1", "/ignored"},
         [&] {
             // An older Notas.exe already in place must be replaced by the archive's copy.
             sandbox.write("prefix/drive_c/quenvo_portables/Notas/Notas.exe", "old");
             downloadZip("Notas.zip", {{"Notas/", "", ZipEntry::Kind::Folder},
                                       {"Notas/Notas.exe", "notas v2"},
                                       {"Notas/leeme.txt", "hola"}});
         },
         "Notas/Notas.exe"},
        {{"Reloj.exe", "p3", ""},
         [&] {
             const auto old =
                 sandbox.write("prefix/drive_c/quenvo_portables/Reloj/Reloj.exe", "old, read-only");
             // The older copy is read-only, and placing the new one must still replace it.
             fs::permissions(old, fs::perms::owner_read);
             download("Reloj.exe", "reloj v2");
         },
         "Reloj/Reloj.exe"},
    };
    for (const auto& c : cases) {
        c.prepare();
        EXPECT_EQ(run(c.job), JobStatus::Succeeded) << c.job.installKind;
        EXPECT_EQ(test::ReadFile(portables + c.program),
                  c.job.installKind == "p1" ? "notas v2" : "reloj v2");
        // The program's folder, for example Notas from Notas/Notas.exe, also names its shortcut on
        // the desktop.
        const std::string name = c.program.substr(0, c.program.find('/'));
        const auto link = test::ReadLinkWithLnkinfo(desktop + "/" + name + ".lnk");
        ASSERT_TRUE(link) << name;
        // The link holds Windows paths under C:, because the portables folder sits in drive_c; the
        // /ignored switches of the p1 job are not passed on as link arguments.
        EXPECT_EQ(link->localPath, "C:\\quenvo_portables\\" + name + "\\" + name + ".exe");
        EXPECT_EQ(link->workingDirectory, "C:\\quenvo_portables\\" + name);
        EXPECT_FALSE(link->arguments);
    }
    EXPECT_EQ(sandbox.read("prefix/drive_c/quenvo_portables/Notas/leeme.txt"), "hola");
}

TEST_F(ExecuteInstallTest, PortableProgramThatCannotBePlacedGetsNoShortcut) {
    download("Rota.zip", "not an archive");
    // An archive that cannot be opened fails before any program folder is made, as the Rota check
    // below shows.
    EXPECT_EQ(run({"Rota.zip", "p1", ""}), JobStatus::Failed);
    // The downloaded file vanished: the folder is still made, and stays empty.
    EXPECT_EQ(run({"Reloj.exe", "p3", ""}), JobStatus::Failed);
    // The p3 job creates the program folder before it copies, so a failed copy leaves the folder
    // there and empty.
    EXPECT_TRUE(fs::is_directory(portables + "Reloj"));
    EXPECT_TRUE(fs::is_empty(portables + "Reloj"));
    EXPECT_FALSE(fs::exists(portables + "Rota"));
    EXPECT_TRUE(desktopFiles().empty());
}

// The regular files under a folder, by their paths below it.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Iterating with an error_code stops quietly at the first failure, so a missing folder gives
    // an empty list instead of throwing.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file()) {
            files.push_back(fs::relative(it->path(), folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(ExecuteInstallTest, AFullDiskFailsThePackageAndLeavesNoHalfFile) {
    // 256 KiB of content against the 64 KiB limit below means that writing any of these packages
    // crosses the limit.
    const std::string big(256 * 1024, 'x');
    downloadZip("setup.zip", {{"setup.exe", setupScript() + "# " + big + "\n"}});
    downloadZip("Notas.zip", {{"Notas/Notas.exe", big}});
    download("Reloj.exe", big);
    struct Case {
        InstallJobFields job;
        std::string folder;
        std::vector<std::string> files;
    };
    // For the setup archive only the three downloads may remain, so the failed extraction left no
    // folder; the portable cases must leave nothing under portables.
    const Case cases[] = {
        {{"setup.zip", "4", "/S"}, folders.downloadFolder, {"Notas.zip", "Reloj.exe", "setup.zip"}},
        {{"Notas.zip", "p1", ""}, portables, {}},
        {{"Reloj.exe", "p3", ""}, portables, {}},
    };
    for (const auto& c : cases) {
        std::optional<JobStatus> status;
        {
            const test::FileSizeLimit disk(64 * 1024);
            status = run(c.job);
        }
        EXPECT_EQ(status, JobStatus::Failed) << c.job.installKind;
        EXPECT_EQ(FilesUnder(c.folder), c.files) << c.job.installKind;
    }
    // The setup script never ran, because its extraction could not finish.
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(desktopFiles().empty());
}

TEST_F(ExecuteInstallTest, NoDesktopFolderNoShortcutStillExito) {
    // Clearing desktopFolder makes the desktop lambda return an empty string.
    desktopFolder.clear();
    download("Reloj.exe", "reloj");
    EXPECT_EQ(run({"Reloj.exe", "p3", ""}), JobStatus::Succeeded);
    EXPECT_EQ(test::ReadFile(portables + "Reloj/Reloj.exe"), "reloj");
    EXPECT_TRUE(desktopFiles().empty());
}

TEST_F(ExecuteInstallTest, UnknownKindsAreSkipped) {
    download("setup.exe", setupScript());
    // Kinds are matched exactly: empty, an unknown number and an upper-case P3 all fail to plan,
    // so nothing runs and no record appears.
    for (const char* kind : {"", "5", "P3"}) {
        EXPECT_EQ(run({"setup.exe", kind, ""}), std::nullopt) << kind;
    }
    EXPECT_FALSE(fs::exists(record));
}

// The order the runner relies on: the status is reported before the shortcut is made,
// and the shortcut does not change it.
TEST(ExecuteInstallPlan, ReportsTheResultBeforeTheShortcut) {
    std::vector<std::string> calls;
    InstallOperations operations;
    operations.createFolder = [&](const std::string& f) {
        calls.push_back("folder " + f);
        // The folder step reports failure, yet the expected calls show that the copy still happens
        // and the job still succeeds.
        return false;
    };
    operations.forceCopyFile = [&](const std::string& s, const std::string& t) {
        calls.push_back("copy " + s + " " + t);
        return true;
    };
    operations.createShortcut = [&](const ShortcutRequest& s) -> std::optional<std::string> {
        calls.push_back("shortcut " + s.name + " " + s.target + " " + s.workingFolder);
        return "Desk\\" + s.name + ".lnk";
    };
    const auto plan = PlanInstall({"T.exe", "p3", ""}, {"D\\", "P\\", '\\'});
    ASSERT_TRUE(plan);
    // The callback's entry in calls, between the copy and the shortcut, shows that the result is
    // reported before the link is made.
    const auto result = ExecuteInstallPlan(*plan, operations, [&](const InstallResult& r) {
        calls.push_back(std::string("status ") +
                        (r.status == JobStatus::Succeeded ? "Succeeded" : "Failed"));
    });
    EXPECT_EQ(result.status, JobStatus::Succeeded);
    EXPECT_EQ(calls, (std::vector<std::string>{"folder P\\T\\", "copy D\\T.exe P\\T\\T.exe",
                                               "status Succeeded", "shortcut T P\\T\\T.exe P\\T"}));
    // What it placed, to be recognised and removed later: the copy and the link.
    EXPECT_EQ(result.placed, (PlacedFiles{"P\\T", {"P\\T\\T.exe", "Desk\\T.lnk"}}));
}

// A setup program stopped at the time limit fails with the limit in its note; its exit
// code, which the stop made up, is not reported.
TEST(ExecuteInstallPlan, ASetupStoppedAtTheLimitFailsAndSaysAfterHowLong) {
    InstallOperations operations;
    operations.startProgramAndWait = [](const std::string&, const std::string&) {
        platform::ProgramEnd end;
        end.timedOut = true;
        // The stub reports a stop after 3600 seconds and sets no exit code.
        end.stoppedAfter = std::chrono::seconds(3600);
        return end;
    };
    InstallPlan plan;
    // A plan with only a start step, so the setup is the only thing that runs.
    plan.start = ProgramStart{"setup.exe", "/S"};
    const InstallResult result = ExecuteInstallPlan(plan, operations);
    EXPECT_EQ(result.status, JobStatus::Failed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.note, "El instalador no terminó en 3600 s y se detuvo");
    EXPECT_FALSE(result.exitCode);
    // starts counts program launches: one, with no second launch after the stop.
    EXPECT_EQ(result.starts, 1);
}

} // namespace
} // namespace quenvo::install
