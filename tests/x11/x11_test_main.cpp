// The window tests that need an X server: the process starts Xvfb, then runs the
// application on the xcb platform against it. Without Xvfb the tests skip.
#include "common/application_identity.h"
#include "common/application_lifetime.h"
#include "x11/x_server.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<quenvo::test::XServer> server;
    // Listing the tests (as the build does to register them) needs no server.
    if (!GTEST_FLAG_GET(list_tests)) {
        server.emplace();
    }
    if (server && server->running()) {
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        quenvo::test::SetOnXServer(true);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication application(argc, argv);
        quenvo::ApplicationLifetime lifetime;
        quenvo::SetApplicationIdentity();
        result = RUN_ALL_TESTS();
    }
    return result;
}
