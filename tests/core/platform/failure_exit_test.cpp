// A failure that nothing caught ends the process with the code it was given and a line on
// standard error: an exception that leaves a thread, std::terminate, abort (which Windows
// would otherwise end with 3, the console program's "no catalogue").
#include "core/common/failure_text.h"
#include "platform/failure_exit.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quenvo {
namespace {

constexpr const char* kLine = "prueba: error inesperado; la orden se detuvo";

class FailureExitTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FailureExitTest, AnExceptionLeavingAThreadEndsWithTheCodeGiven) {
    EXPECT_EXIT(
        {
            platform::exitOnUncaughtFailure(1, kLine);
            std::thread([] { throw std::runtime_error("sin salida"); }).join();
        },
        ::testing::ExitedWithCode(1), kLine);
}

TEST_F(FailureExitTest, AbortEndsWithTheCodeGiven) {
    EXPECT_EXIT(
        {
            platform::exitOnUncaughtFailure(1, kLine);
            std::abort();
        },
        ::testing::ExitedWithCode(1), kLine);
}

TEST_F(FailureExitTest, TerminateEndsWithTheCodeGiven) {
    EXPECT_EXIT(
        {
            platform::exitOnUncaughtFailure(1, kLine);
            std::terminate();
        },
        ::testing::ExitedWithCode(1), kLine);
}

TEST(FailureTextTest, EachKindOfFailureHasSpanishWords) {
    const struct {
        const char* what;
        void (*thrower)();
        const char* text;
    } cases[] = {
        {"store's own", [] { throw std::runtime_error("No se pudo leer el archivo"); },
         "No se pudo leer el archivo"},
        {"no memory", [] { throw std::bad_alloc(); }, "No hay memoria suficiente"},
        {"logic error", [] { throw std::out_of_range("vector::at"); },
         "Error inesperado: vector::at"},
        {"not an exception", [] { throw 3; }, "Error inesperado"},
        // The library's English text for a system error's code is not shown.
        {"thread not started",
         [] {
             throw std::system_error(EAGAIN, std::generic_category(), "No se pudo iniciar un hilo");
         },
         "No se pudo iniciar un hilo: el sistema no tiene recursos libres para ello (errno 11)"},
        {"system error without words",
         [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); },
         "Error del sistema: permiso denegado (errno 13)"},
        {"file system",
         [] {
             throw std::filesystem::filesystem_error(
                 "cannot create directories", "/a/b",
                 std::make_error_code(std::errc::no_space_on_device));
         },
         "Error con el archivo «/a/b»: no queda espacio en el disco (errno 28)"},
    };
    for (const auto& c : cases) {
        std::string text;
        try {
            c.thrower();
        } catch (...) {
            text = CurrentFailureText();
        }
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// The console program's main: whatever a command throws gives exit code 1 and one line for
// the person, never a crash.
TEST(FailureTextTest, RunCatchingAllGivesTheFailureCodeAndOneLine) {
    std::vector<std::string> said;
    const auto say = [&](const std::string& line) { said.push_back(line); };
    EXPECT_EQ(RunCatchingAll([] { return 3010; }, say, 1), 3010);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(RunCatchingAll([]() -> int { throw std::bad_alloc(); }, say, 1), 1);
    EXPECT_EQ(RunCatchingAll([]() -> int { throw 5; }, say, 1), 1);
    EXPECT_EQ(RunCatchingAll([]() -> int { throw std::runtime_error("sin disco"); }, say, 1), 1);
    EXPECT_EQ(said, (std::vector<std::string>{"No hay memoria suficiente", "Error inesperado",
                                              "sin disco"}));
}

} // namespace
} // namespace quenvo
