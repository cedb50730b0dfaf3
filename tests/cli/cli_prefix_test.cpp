// The console program leaves alone a prefix it must not work on, and a lock file it cannot
// hold: a FIFO in the lock file's place ends the run at once instead of hanging, a prefix of
// another user or one whose drive C leads elsewhere is refused, and in every case nothing is
// installed and the run ends with 1 and the reason on standard error.
#include "cli/cli_process.h"
#include "support/http_server.h"
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using test::Contains;

const std::vector<std::vector<std::string>> kInstallingCommands = {{"install", "lector.msi"},
                                                                   {"upgrade", "--all"}};

class CliPrefixTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        // Nothing may get as far as the catalogue: its address answers no one.
        cli.environment["QUENVO_CATALOG_URL"] =
            "https://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/bdzal12.json";
        fs::create_directories(prefix + "/dosdevices");
        fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        fs::create_directories(outside);
    }
    // Nothing of the store's in the prefix, nor where its links lead.
    void expectPrefixUntouched() {
        EXPECT_FALSE(fs::exists(prefix + "/quenvo-run.lock"));
        EXPECT_FALSE(fs::exists(prefix + "/drive_c/quenvo_portables"));
        EXPECT_TRUE(fs::is_empty(outside));
    }

    test::CliProcess cli{sandbox};
    const std::string prefix = sandbox.path("prefix");
    const std::string outside = sandbox.path("outside");
};

TEST_F(CliPrefixTest, AFifoInPlaceOfTheLockFileEndsTheRunAtOnce) {
    const std::string lock = prefix + "/quenvo-run.lock";
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    for (const std::vector<std::string>& arguments : kInstallingCommands) {
        const auto start = std::chrono::steady_clock::now();
        const test::CliRun run = cli.run(arguments);
        // At once: a run that waited on the FIFO would be killed after 100 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_TRUE(Contains(run.error, "No se pudo tomar el bloqueo de instalación de Quenvo: «" +
                                            lock +
                                            "» no es un archivo normal. No se instala nada."))
            << run.error;
        EXPECT_FALSE(Contains(run.error, "Instalando")) << run.error;
    }
    struct stat info {};
    ASSERT_EQ(lstat(lock.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(CliPrefixTest, ALinkThatLeadsDriveCOutOfThePrefixIsRefused) {
    for (const char* link : {"drive_c", "dosdevices/c:"}) {
        SCOPED_TRACE(link);
        fs::remove_all(prefix + "/drive_c");
        fs::remove(prefix + "/dosdevices/c:");
        fs::create_directories(prefix + "/drive_c");
        fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        fs::remove_all(prefix + "/" + link);
        fs::create_directory_symlink(outside, prefix + "/" + link);
        for (const std::vector<std::string>& arguments : kInstallingCommands) {
            const test::CliRun run = cli.run(arguments);
            EXPECT_EQ(run.exitCode, 1) << arguments[0];
            EXPECT_TRUE(Contains(run.error, "Quenvo no trabaja en esta carpeta de Wine: «" +
                                                prefix + "/" + link + "» lleva a «" + outside +
                                                "», fuera de la carpeta de Wine"))
                << run.error;
            EXPECT_FALSE(Contains(run.error, "Instalando")) << run.error;
        }
        expectPrefixUntouched();
    }
}

// Only root can give a folder to another user; elsewhere the test says what it left out.
TEST_F(CliPrefixTest, APrefixOfAnotherUserIsRefusedByEveryCommandThatReadsIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "sin permisos de root no se puede dar la carpeta de Wine a otro usuario";
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown(prefix.c_str(), kNobody, kNobody), 0);
    std::vector<std::vector<std::string>> commands = kInstallingCommands;
    commands.push_back({"list", "--json"});
    commands.push_back({"export", sandbox.path("instaladas.json")});
    for (const std::vector<std::string>& arguments : commands) {
        const test::CliRun run = cli.run(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_TRUE(Contains(run.error, "Quenvo no trabaja en esta carpeta de Wine: la carpeta de "
                                        "Wine «" +
                                            prefix + "» es de otro usuario (uid 65534)"))
            << run.error;
        EXPECT_FALSE(Contains(run.error, "No se pudo descargar el catálogo")) << run.error;
        EXPECT_EQ(run.output, "") << arguments[0];
    }
    expectPrefixUntouched();
    EXPECT_FALSE(fs::exists(sandbox.path("instaladas.json")));
}

} // namespace
} // namespace quenvo
