// GUI tests drive real widgets on the offscreen platform.
#include "common/application_identity.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Wine does not hand QT_* variables to Windows programs, so the default is set here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    quenvo::SetApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
