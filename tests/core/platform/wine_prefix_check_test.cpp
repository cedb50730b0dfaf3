// Whether a run may work on the prefix: a prefix of the running user's whose drive C and the
// store's folders below it stay inside it passes; one of another user's, or with a link that
// leads out of it, is refused with the reason. Windows has no prefix: nothing to refuse.
#include "platform/run_lock.h"
#include "platform/wine_prefix.h"
#include "support/sandbox.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quenvo::platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

TEST(WinePrefixCheckTest, WindowsHasNoPrefixToRefuse) {
    EXPECT_EQ(winePrefixProblem(), "");
}

#else

// The user that owns nothing of ours: a prefix given to it is another user's.
constexpr uid_t kNobody = 65534;

class WinePrefixCheckTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(prefix + "/drive_c/users/demo/Desktop");
        fs::create_directories(prefix + "/dosdevices");
        fs::create_directories(outside);
        // As wineboot leaves it: drive C's device is a relative link to drive_c.
        fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        sandbox.write("prefix/system.reg", "WINE REGISTRY Version 2\n");
        desktopAt("C:\\\\users\\\\demo\\\\Desktop");
    }
    void desktopAt(const std::string& registryPath) {
        sandbox.write("prefix/user.reg",
                      "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\"
                      "CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000\n"
                      "\"Desktop\"=\"" +
                          registryPath + "\"\n");
    }
    // Replaces `relative` in the prefix with a link to `target`.
    void linkInPrefix(const std::string& relative, const std::string& target) {
        fs::remove_all(prefix + "/" + relative);
        fs::create_directories(fs::path(prefix + "/" + relative).parent_path());
        fs::create_directory_symlink(target, prefix + "/" + relative);
    }

    const std::string prefix = sandbox.path("prefix");
    const std::string outside = sandbox.path("outside");
    test::ScopedEnv prefixVariable{"WINEPREFIX", prefix};
};

TEST_F(WinePrefixCheckTest, APrefixOfOursThatStaysInsideItselfPasses) {
    EXPECT_EQ(winePrefixProblem(), "");
    // Named with a final slash, through a link to it, or not made yet: the same.
    {
        test::ScopedEnv slash("WINEPREFIX", prefix + "/");
        EXPECT_EQ(winePrefixProblem(), "");
    }
    fs::create_directory_symlink(prefix, sandbox.path("linked"));
    {
        test::ScopedEnv linked("WINEPREFIX", sandbox.path("linked"));
        EXPECT_EQ(winePrefixProblem(), "");
    }
    {
        test::ScopedEnv missing("WINEPREFIX", sandbox.path("not-made-yet"));
        EXPECT_EQ(winePrefixProblem(), "");
    }
    // Wine links the prefix's desktop to the user's own.
    linkInPrefix("drive_c/users/demo/Desktop", outside);
    EXPECT_EQ(winePrefixProblem(), "");
    // A desktop that the registry itself places outside the prefix is the user's choice.
    desktopAt("Z:\\\\elsewhere");
    EXPECT_EQ(winePrefixProblem(), "");
}

TEST_F(WinePrefixCheckTest, ALinkThatLeadsOutOfThePrefixIsRefused) {
    struct Case {
        const char* name;
        // Changes the prefix; gives the path that the refusal names.
        std::function<std::string()> plant;
    };
    const std::vector<Case> cases = {
        {"drive_c",
         [&] {
             linkInPrefix("drive_c", outside);
             fs::remove(prefix + "/dosdevices/c:");
             return prefix + "/drive_c";
         }},
        {"dosdevices/c:",
         [&] {
             linkInPrefix("dosdevices/c:", outside);
             return prefix + "/dosdevices/c:";
         }},
        {"dosdevices/c: to nothing",
         [&] {
             linkInPrefix("dosdevices/c:", outside + "/missing");
             return prefix + "/dosdevices/c:";
         }},
        {"portables folder",
         [&] {
             linkInPrefix("drive_c/quenvo_portables", outside);
             return prefix + "/drive_c/quenvo_portables";
         }},
        {"a portable program's folder",
         [&] {
             fs::create_directories(prefix + "/drive_c/quenvo_portables/Notas");
             linkInPrefix("drive_c/quenvo_portables/Reloj", outside);
             return prefix + "/drive_c/quenvo_portables/Reloj";
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string named = item.plant();
        const std::string problem = winePrefixProblem();
        EXPECT_NE(problem.find("«" + named + "»"), std::string::npos) << problem;
        EXPECT_NE(problem.find("fuera de la carpeta de Wine"), std::string::npos) << problem;
        // The run lock refuses it too, before it makes anything in the prefix.
        const RunLockAttempt attempt = tryTakeRunLock();
        EXPECT_FALSE(attempt.lock);
        EXPECT_FALSE(attempt.busy);
        EXPECT_EQ(attempt.error, problem);
        EXPECT_FALSE(fs::exists(prefix + "/quenvo-run.lock"));
        EXPECT_TRUE(fs::is_empty(outside));
        // Back to a sound prefix for the next case.
        fs::remove_all(prefix);
        SetUp();
    }
}

TEST_F(WinePrefixCheckTest, APrefixThatIsNotAFolderIsRefused) {
    fs::remove_all(prefix);
    sandbox.write("prefix", "not a folder");
    const std::string problem = winePrefixProblem();
    EXPECT_EQ(problem, "la carpeta de Wine «" + prefix + "» no es una carpeta");
    EXPECT_EQ(runLockErrorLine(tryTakeRunLock().error),
              "No se pudo tomar el bloqueo de instalación de Quenvo: " + problem +
                  ". No se instala nada.");
}

// Only root can give a folder away; elsewhere the test says what it left out.
TEST_F(WinePrefixCheckTest, APrefixOrADesktopOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "sin permisos de root no se puede dar la carpeta a otro usuario";
    }
    // The desktop, linked to a folder that is not the running user's.
    linkInPrefix("drive_c/users/demo/Desktop", outside);
    ASSERT_EQ(chown(outside.c_str(), kNobody, kNobody), 0);
    std::string problem = winePrefixProblem();
    EXPECT_NE(problem.find("«" + prefix + "/drive_c/users/demo/Desktop» lleva a «" + outside +
                           "», fuera de la carpeta de Wine"),
              std::string::npos)
        << problem;

    fs::remove(prefix + "/drive_c/users/demo/Desktop");
    fs::create_directory(prefix + "/drive_c/users/demo/Desktop");
    ASSERT_EQ(chown(prefix.c_str(), kNobody, kNobody), 0);
    problem = winePrefixProblem();
    EXPECT_EQ(problem, "la carpeta de Wine «" + prefix +
                           "» es de otro usuario (uid 65534); Quenvo solo trabaja en una "
                           "carpeta de Wine del usuario que lo ejecuta (uid 0)");
    const RunLockAttempt attempt = tryTakeRunLock();
    EXPECT_FALSE(attempt.lock);
    EXPECT_EQ(attempt.error, problem);
    EXPECT_FALSE(fs::exists(prefix + "/quenvo-run.lock"));
}

#endif

} // namespace
} // namespace quenvo::platform
