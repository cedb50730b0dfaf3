// GUI tests drive real widgets on the offscreen platform.
#include "common/application_identity.h"
#include "common/application_lifetime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Wine does not hand QT_* variables to Windows programs, so the default is set here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifndef _WIN32
    // Windows that start downloads take the run lock inside the Wine prefix: a test that names
    // no prefix of its own gets a throwaway one, never the user's.
    QTemporaryDir prefix;
    if (qEnvironmentVariableIsEmpty("WINEPREFIX")) {
        qputenv("WINEPREFIX", prefix.path().toLocal8Bit());
    }
#endif
    QApplication application(argc, argv);
    // As the program's main makes it; a test that runs a store of its own makes another.
    quenvo::ApplicationLifetime lifetime;
    quenvo::SetApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
