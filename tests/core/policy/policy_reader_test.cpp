// The administrator's policy as its readers take it: each value's type and range checked,
// a wrong one left out and named, from the policy file and from the registry key.
#include "core/policy/policy_reader.h"
#include "platform/registry.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace quenvo {
namespace {

// Returns true when any recorded problem contains part as a substring. Tests can match a value's
// name wrapped in « » or a whole message.
bool Names(const Policy& policy, const std::string& part) {
    for (const std::string& problem : policy.problems) {
        if (problem.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// One row of the table test: label appears in the SCOPED_TRACE output, and value is the raw value
// given under name.
struct ValueCase {
    const char* label;
    PolicyRawValue value;
    const char* name;
    // Whether the value is taken; when not, a problem must name it.
    bool taken;
};

// Each case gives PolicyFromValues a single name and value. A taken value must leave problems
// empty and set a field. A refused one must add a problem quoting the name in « » and set nothing.
// Ranges traced here: 600 and 0 seconds pass while 1000000000 fails, 3 deferrals pass and 1001
// fail, and AllowSkipVersion takes only 0 and 1.
TEST(PolicyFromValuesTest, EachValueIsTakenOnlyWithItsTypeAndInItsRange) {
    const ValueCase cases[] = {
        {"address", std::string("https://intranet.example/bdzal12.json"), "CatalogUrl", true},
        {"address, any letter case", std::string("HTTP://10.0.0.1/bdzal12.json"), "CatalogUrl",
         true},
        {"not an address", std::string("intranet/bdzal12.json"), "CatalogUrl", false},
        {"address as a number", std::uint64_t{1}, "CatalogUrl", false},
        {"source", std::string("\\\\servidor\\instaladores"), "Source", true},
        {"source as a list", std::vector<std::string>{"a"}, "Source", false},
        {"timeout", std::uint64_t{600}, "InstallerTimeout", true},
        {"no timeout", std::uint64_t{0}, "InstallerTimeout", true},
        {"timeout too long", std::uint64_t{1000000000}, "InstallerTimeout", false},
        {"timeout as text", std::string("600"), "InstallerTimeout", false},
        {"deferrals", std::uint64_t{3}, "MaxDeferrals", true},
        {"too many deferrals", std::uint64_t{1001}, "MaxDeferrals", false},
        {"running: close", std::string("close"), "RunningApplications", true},
        {"running: Ask", std::string("Ask"), "RunningApplications", true},
        {"running: kill", std::string("kill"), "RunningApplications", false},
        {"reboot: stop", std::string("stop"), "RebootPendingAction", true},
        {"reboot: restart", std::string("restart"), "RebootPendingAction", false},
        {"reboot as a number", std::uint64_t{1}, "RebootPendingAction", false},
        {"exclusions", std::vector<std::string>{"a.zip"}, "ExcludedApplications", true},
        {"exclusions as text", std::string("a.zip"), "ExcludedApplications", false},
        {"skip allowed", std::uint64_t{1}, "AllowSkipVersion", true},
        {"skip forbidden", std::uint64_t{0}, "AllowSkipVersion", true},
        {"skip as 2", std::uint64_t{2}, "AllowSkipVersion", false},
        {"skip as true", PolicyOtherType{"true o false"}, "AllowSkipVersion", false},
        {"unknown name", std::string("x"), "Colour", false},
    };
    for (const ValueCase& item : cases) {
        SCOPED_TRACE(item.label);
        const Policy policy = PolicyFromValues({{item.name, item.value}});
        EXPECT_EQ(policy.problems.empty(), item.taken);
        if (!item.taken) {
            EXPECT_TRUE(Names(policy, std::string("«") + item.name + "»"));
        }
        // allowSkipVersion is an optional, so it tests as set when it holds a value. For "skip
        // forbidden", the held false still counts as taken. An unknown name such as Colour must
        // leave every field empty.
        const bool set = policy.catalogUrl || policy.source || policy.installerTimeout ||
                         policy.maxDeferrals || policy.runningApplications ||
                         policy.rebootPendingAction || !policy.excludedApplications.empty() ||
                         policy.allowSkipVersion;
        EXPECT_EQ(set, item.taken);
    }
}

TEST(PolicyFromValuesTest, ValuesMeanWhatTheySay) {
    // "STOP" in capitals is still taken, as "Ask" was in the table above, so these text choices
    // ignore letter case. The timeout number 600 becomes 600 seconds.
    const Policy policy = PolicyFromValues({
        {"InstallerTimeout", std::uint64_t{600}},
        {"MaxDeferrals", std::uint64_t{2}},
        {"RunningApplications", std::string("close")},
        {"RebootPendingAction", std::string("STOP")},
        {"ExcludedApplications",
         std::vector<std::string>{"Editor_Setup.exe", "..\\fuera.exe", "visor.zip"}},
        {"AllowSkipVersion", std::uint64_t{0}},
    });
    EXPECT_EQ(policy.installerTimeout, std::chrono::seconds(600));
    EXPECT_EQ(policy.deferralsAllowed(), 2u);
    EXPECT_EQ(policy.runningApplicationsAction(), RunningApplicationsAction::Close);
    EXPECT_TRUE(policy.stopsWhileRestartPending());
    EXPECT_FALSE(policy.skipVersionAllowed());
    EXPECT_TRUE(policy.excludes("editor_setup.exe")) << "file names ignore letter case";
    EXPECT_TRUE(policy.excludes("visor.zip"));
    EXPECT_FALSE(policy.excludes("setup.exe"));
    // The one name that is not a catalogue file name is left out and named.
    EXPECT_EQ(policy.excludedApplications.size(), 2u);
    ASSERT_EQ(policy.problems.size(), 1u);
    EXPECT_TRUE(Names(policy, "..\\fuera.exe"));
}

TEST(PolicyFromValuesTest, DefaultsWithoutAPolicy) {
    // With no field set, each accessor returns its default and PolicyLogLines has no line to give.
    const Policy policy;
    EXPECT_TRUE(policy.skipVersionAllowed());
    EXPECT_FALSE(policy.stopsWhileRestartPending());
    EXPECT_EQ(policy.deferralsAllowed(), kDefaultMaxDeferrals);
    EXPECT_EQ(policy.runningApplicationsAction(), RunningApplicationsAction::Skip);
    EXPECT_TRUE(PolicyLogLines(policy).empty());
}

class PolicyFileTest : public test::SandboxTest {};

TEST_F(PolicyFileTest, AFileOfTheFormatGivesItsValues) {
    // The file carries the format tag and version 1. CatalogUrl, InstallerTimeout and
    // ExcludedApplications are taken. AllowSkipVersion as JSON true, MaxDeferrals as -1 and the
    // unknown Colour are each refused with one problem, three in all.
    const std::string path = sandbox.write("policy.json", R"({
        "format": "quenvo-policy", "version": 1,
        "CatalogUrl": "https://intranet.example/bdzal12.json",
        "InstallerTimeout": 120,
        "ExcludedApplications": ["visor.zip"],
        "AllowSkipVersion": true,
        "MaxDeferrals": -1,
        "Colour": "azul"})");
    const Policy policy = ReadPolicyFile(path);
    EXPECT_EQ(policy.catalogUrl, "https://intranet.example/bdzal12.json");
    EXPECT_EQ(policy.installerTimeout, std::chrono::seconds(120));
    EXPECT_TRUE(policy.excludes("visor.zip"));
    EXPECT_FALSE(policy.allowSkipVersion.has_value()) << "true is not a REG_DWORD";
    // A negative count is refused, and maxDeferrals stays unset rather than clamped.
    EXPECT_FALSE(policy.maxDeferrals.has_value());
    EXPECT_EQ(policy.problems.size(), 3u);
    for (const char* name : {"«AllowSkipVersion»", "«MaxDeferrals»", "«Colour»"}) {
        EXPECT_TRUE(Names(policy, name)) << name;
    }
    // The log names what is set and what is ignored.
    const std::vector<std::string> lines = PolicyLogLines(policy);
    // The six lines match in count the three values taken plus the three problems.
    EXPECT_EQ(lines.size(), 6u);
}

TEST_F(PolicyFileTest, AFileThatIsNotAPolicyIsIgnoredWithOneProblem) {
    // Every case must leave source unset. A missing file gives no problem at all. Each other
    // failure gives exactly one: broken JSON, a wrong format, a version other than 1, or a JSON
    // array. The version 2 case carries a Source to show that the whole file is dropped, not only
    // its header.
    const std::pair<const char*, const char*> cases[] = {
        {"missing", nullptr},
        {"not JSON", "{\"format\": "},
        {"another format", R"({"format": "quenvo-selection", "version": 1})"},
        {"another version", R"({"format": "quenvo-policy", "version": 2, "Source": "x"})"},
        {"not an object", R"(["quenvo-policy"])"},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        const std::string path =
            text == nullptr ? sandbox.path("ninguno.json") : sandbox.write("policy.json", text);
        const Policy policy = ReadPolicyFile(path);
        EXPECT_FALSE(policy.source.has_value());
        EXPECT_EQ(policy.problems.size(), text == nullptr ? 0u : 1u);
    }
}

class RegistryPolicyTest : public test::SandboxTest {
  protected:
    // Initialised from sandbox, which the base class builds before this member. WINEPREFIX then
    // points at the sandbox folder where the tests write Wine's system.reg for
    // createRegistryReader.
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(RegistryPolicyTest, TheKeysValuesWithTheirRegistryTypes) {
    // In this .reg text, str(2) is an expandable string and str(7) a multi-string with \0
    // separators. dword:00000258 is hexadecimal for 600, which reads as 600 seconds, and hex: is
    // binary data. Each backslash is doubled once for C++ and once for the .reg escaping, so
    // Source reads back as \\servidor\espejo.
    sandbox.write("prefix/system.reg",
                  "WINE REGISTRY Version 2\n"
                  "[Software\\\\Policies\\\\Lumbrix\\\\Quenvo] 1700000000\n"
                  "\"CatalogUrl\"=\"https://intranet.example/bdzal12.json\"\n"
                  "\"Source\"=str(2):\"\\\\\\\\servidor\\\\espejo\"\n"
                  "\"InstallerTimeout\"=dword:00000258\n"
                  "\"MaxDeferrals\"=\"3\"\n"
                  "\"RunningApplications\"=dword:00000001\n"
                  "\"RebootPendingAction\"=\"stop\"\n"
                  "\"ExcludedApplications\"=str(7):\"visor.zip\\0setup.exe\\0\"\n"
                  "\"AllowSkipVersion\"=hex:00,00,00,00\n");
    const auto registry = platform::createRegistryReader();
    const Policy policy = ReadRegistryPolicy(*registry);
    EXPECT_EQ(policy.catalogUrl, "https://intranet.example/bdzal12.json");
    EXPECT_EQ(policy.source, "\\\\servidor\\espejo");
    EXPECT_EQ(policy.installerTimeout, std::chrono::seconds(600));
    EXPECT_TRUE(policy.stopsWhileRestartPending());
    EXPECT_TRUE(policy.excludes("visor.zip"));
    // Both entries of the multi-string become exclusions, matched regardless of letter case.
    EXPECT_TRUE(policy.excludes("SETUP.EXE"));
    // A number written as text, text written as a number and binary data are each named.
    EXPECT_FALSE(policy.maxDeferrals.has_value());
    EXPECT_FALSE(policy.runningApplications.has_value());
    EXPECT_FALSE(policy.allowSkipVersion.has_value());
    ASSERT_EQ(policy.problems.size(), 3u);
    // The messages spell out the expected and the found registry type, so the whole text is
    // matched and not only the name.
    EXPECT_TRUE(Names(policy, "«MaxDeferrals» ignorada: debe ser un número (REG_DWORD), no un "
                              "texto (REG_SZ)"));
    EXPECT_TRUE(Names(policy, "«RunningApplications» ignorada: debe ser un texto (REG_SZ), no "
                              "un número (REG_DWORD)"));
    EXPECT_TRUE(Names(policy, "«AllowSkipVersion»"));
}

TEST_F(RegistryPolicyTest, WithoutTheKeyThereIsNoPolicy) {
    // Values under a different key below Policies are not read, and an absent key is not a
    // problem.
    sandbox.write("prefix/system.reg", "WINE REGISTRY Version 2\n"
                                       "[Software\\\\Policies\\\\Otro] 1700000000\n"
                                       "\"CatalogUrl\"=\"https://otro.example/\"\n");
    const auto registry = platform::createRegistryReader();
    const Policy policy = ReadRegistryPolicy(*registry);
    EXPECT_FALSE(policy.catalogUrl.has_value());
    EXPECT_TRUE(policy.problems.empty());
}

} // namespace
} // namespace quenvo
