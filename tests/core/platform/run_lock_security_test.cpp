// The Windows run lock's file admits SYSTEM, the administrators and the user taking the lock,
// and no one else: Wine maps a DACL onto Unix mode bits, so what Windows is given is read here.
#include "platform/formats/run_lock_security.h"

#include <gtest/gtest.h>
#include <string>

namespace quenvo::formats {
namespace {

TEST(RunLockSecurityTest, OnlySystemTheAdministratorsAndTheRunningUserMayOpenTheFile) {
    const std::string sddl = runLockFileSddl("S-1-5-21-1004336348-1177238915-682003330-512");
    // Protected: the folder's entries (Users' read access from ProgramData, say) stay out.
    EXPECT_EQ(sddl, "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1004336348-1177238915-"
                    "682003330-512)");
    // SYSTEM running the lock names itself; still no one else.
    EXPECT_EQ(runLockFileSddl("S-1-5-18"), "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;S-1-5-18)");
    for (const char* other : {"BU", "WD", "AU", "IU", "CO", "OW"}) {
        EXPECT_EQ(sddl.find(std::string(";;;") + other + ")"), std::string::npos) << other;
    }
}

TEST(RunLockSecurityTest, AnythingButASidGivesNoDescriptor) {
    for (const char* text : {"", "S-", "S-1-", "BU", "S-1-5-18)(A;;FA;;;WD", "s-1-5-18"}) {
        EXPECT_EQ(runLockFileSddl(text), "") << text;
    }
}

} // namespace
} // namespace quenvo::formats
