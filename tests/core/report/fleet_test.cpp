// Many machines' reports and lists read together: which document counts, what each cell of
// the grid says, the summary, the files that are not read, and the page's and the data's
// text as a browser and another tool read them.
#include "core/report/fleet.h"
#include "core/report/fleet_json.h"
#include "core/report/fleet_page.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo::report {
namespace {

// Builds a quenvo-list document as text. The prefix key is added only when a prefix is given.
// applications is spliced in as raw array elements, here always one Listed result or none.
std::string ListJson(const std::string& machine, const std::string& time,
                     const std::string& applications, const std::string& prefix = "") {
    return R"({"format": "quenvo-list", "version": 1, "machine": ")" + machine + R"(", "time": ")" +
           time + R"(", "storeVersion": "1.2")" +
           (prefix.empty() ? "" : R"(, "prefix": ")" + prefix + "\"") +
           R"(, "lastGoodCatalogue": false, "applications": [)" + applications + "]}";
}

// One listed application whose name and file are both the file name, with latestVersion fixed at
// 3.0. An empty installed becomes JSON null.
std::string Listed(const std::string& file, const std::string& installed,
                   const std::string& state) {
    return R"({"name": ")" + file + R"(", "file": ")" + file +
           R"(", "latestVersion": "3.0", "installedVersion": )" +
           (installed.empty() ? "null" : "\"" + installed + "\"") + R"(, "state": ")" + state +
           "\"}";
}

// Builds a quenvo-report for an upgrade run with exitCode 1. The optional prefix goes before
// outcome with its own trailing comma and space, so the object stays valid either way.
std::string ReportJson(const std::string& machine, const std::string& time,
                       const std::string& outcome, const std::string& applications,
                       const std::string& prefix = "") {
    return R"({"format": "quenvo-report", "version": 1, "machine": ")" + machine +
           R"(", "time": ")" + time + R"(", "storeVersion": "1.2", "command": "upgrade", )" +
           (prefix.empty() ? "" : R"("prefix": ")" + prefix + "\", ") + R"("outcome": ")" +
           outcome + R"(", "exitCode": 1, "applications": [)" + applications + "]}";
}

// One reported application with exit code 1603. extra is raw text placed before the closing brace,
// so it must begin with a comma, as the runningPrograms case does.
std::string Reported(const std::string& file, const std::string& outcome,
                     const std::string& message, const std::string& extra = "") {
    return R"({"name": ")" + file + R"(", "file": ")" + file + R"(", "outcome": ")" + outcome +
           R"(", "exitCode": 1603, "restartNeeded": false, "message": ")" + message + "\"" + extra +
           "}";
}

// Matches on both name and prefix, because one host with two prefixes gives two machines. Throwing
// makes a missing machine fail the test instead of returning a reference to nothing.
const FleetMachine& MachineNamed(const Fleet& fleet, const std::string& name,
                                 const std::string& prefix = "") {
    for (const FleetMachine& machine : fleet.machines) {
        if (machine.machine == name && machine.prefix == prefix) {
            return machine;
        }
    }
    throw std::runtime_error("no machine " + name);
}

TEST(FleetTest, FilesThatAreNotOursAreNamedWithTheReason) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{ no", "No es un documento JSON."},
        {"[1, 2]", "No es un informe ni una lista de Quenvo."},
        {R"({"format": "quenvo-selection", "version": 1, "applications": []})",
         "No es un informe ni una lista de Quenvo."},
        {R"({"format": "quenvo-report", "version": 2, "applications": []})",
         "Es de la versión 2 del formato «quenvo-report», y esta versión de Quenvo lee la "
         "versión 1."},
        {R"({"format": "quenvo-list", "applications": []})",
         "Es de la versión sin indicar del formato «quenvo-list», y esta versión de Quenvo lee "
         "la versión 1."},
        {R"({"format": "quenvo-list", "version": 1})",
         "Le falta la lista de aplicaciones («applications»)."},
        {R"({"format": "quenvo-list", "version": 1, "applications": [3]})",
         "Una de sus aplicaciones no es un objeto JSON."},
    };
    FleetBuilder builder;
    for (const auto& c : cases) {
        // Each bad text serves as both the name and the contents, so fleet.unread, kept in the
        // order of add, can be checked entry by entry against the table. The one good list still
        // counts as a machine.
        builder.add(c.text, c.text);
    }
    builder.add("bueno.json", ListJson("pc1", "2026-01-01T00:00:00Z", ""));
    const Fleet fleet = builder.build();
    ASSERT_EQ(fleet.unread.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fleet.unread[i].source, cases[i].text);
        EXPECT_EQ(fleet.unread[i].reason, cases[i].reason) << cases[i].text;
    }
    EXPECT_EQ(fleet.summary.machines, 1);
}

TEST(FleetTest, EachCellSaysWhatTheNewestDocumentsSay) {
    FleetBuilder builder;
    const std::string morning = "2026-12-17T08:00:00Z";
    const std::string noon = "2026-12-17T12:00:00Z";
    // a: failed in the last run, and the list taken after it still shows it behind.
    builder.add("a.json", ReportJson("a", morning, "failed",
                                     Reported("editor.exe", "failed", "código 1603")));
    builder.add("a.list.json",
                ListJson("a", noon, Listed("editor.exe", "2.0", "update available")));
    // b: failed in the morning, current since (installed by hand): the list wins.
    builder.add("b.json", ReportJson("b", morning, "failed",
                                     Reported("editor.exe", "failed", "código 1603")));
    builder.add("b.list.json", ListJson("b", noon, Listed("editor.exe", "3.0", "installed")));
    // c: waits for programs; an older list of c comes after the newer one and is ignored.
    builder.add("c.json", ReportJson("c", noon, "done",
                                     Reported("editor.exe", "deferred", "",
                                              R"(, "runningPrograms": ["editor.exe", "x.exe"])")));
    builder.add("c.list.json",
                ListJson("c", noon, Listed("editor.exe", "2.0", "update available")));
    builder.add("c-old.list.json",
                ListJson("c", morning, Listed("editor.exe", "", "not installed")));
    // d: two prefixes of one host; the second has only an old report without its machine's
    // name, named by its file instead.
    builder.add("d1.list.json",
                ListJson("d", noon, Listed("visor.zip", "1.0", "installed"), "/srv/uno"));
    builder.add("d2.list.json",
                ListJson("d", noon, Listed("editor.exe", "", "not installed"), "/srv/dos"));
    // This report has no machine field, so the machine is named e, from the file name without its
    // folder or .json ending. Its outcome done-restart-needed with exit 3010 gives the machine
    // restartNeeded and exitCode 3010.
    builder.add("carpeta/e.json", R"({"format": "quenvo-report", "version": 1, "command":
        "install", "outcome": "done-restart-needed", "exitCode": 3010, "applications": [
        {"name": "Visor", "file": "visor.zip", "outcome": "installed", "restartNeeded": true}]})");
    // f: a portable program that the run installed and the inventory cannot see.
    builder.add("f.json", ReportJson("f", morning, "done", Reported("visor.zip", "installed", "")));
    builder.add("f.list.json", ListJson("f", noon, Listed("visor.zip", "", "not installed")));
    const Fleet fleet = builder.build();

    // Every document names only editor.exe or visor.zip, so cells[0] is the editor and cells[1]
    // the viewer on every machine.
    ASSERT_EQ(fleet.applications.size(), 2U);
    EXPECT_EQ(fleet.applications[0].file, "editor.exe");
    EXPECT_EQ(fleet.applications[0].latestVersion, "3.0");
    // Seven machines: a, b, c, d once per prefix, e and f. c-old.list.json adds no machine of its
    // own.
    ASSERT_EQ(fleet.machines.size(), 7U);

    const FleetCell& a = MachineNamed(fleet, "a").cells[0];
    // a's list, taken after the failed run, still shows 2.0 behind 3.0. The cell stays Failed,
    // with the report's message and exit code and the list's installed version.
    EXPECT_EQ(a.state, CellState::Failed);
    EXPECT_EQ(a.message, "código 1603");
    EXPECT_EQ(a.exitCode, 1603U);
    EXPECT_EQ(a.installedVersion, "2.0");
    // b's noon list shows 3.0 installed, which outweighs the morning failure.
    EXPECT_EQ(MachineNamed(fleet, "b").cells[0].state, CellState::Current);
    const FleetCell& c = MachineNamed(fleet, "c").cells[0];
    // c's report and its list share the noon time. The cell is Deferred, with the running programs
    // from the report and 2.0 from the noon list, not the morning list's "not installed".
    EXPECT_EQ(c.state, CellState::Deferred);
    EXPECT_EQ(c.runningPrograms, (std::vector<std::string>{"editor.exe", "x.exe"}));
    EXPECT_EQ(c.installedVersion, "2.0");
    EXPECT_EQ(MachineNamed(fleet, "d", "/srv/uno").cells[1].state, CellState::Current);
    // d on /srv/uno never listed editor.exe, so that cell is Unknown rather than NotInstalled.
    EXPECT_EQ(MachineNamed(fleet, "d", "/srv/uno").cells[0].state, CellState::Unknown);
    EXPECT_EQ(MachineNamed(fleet, "d", "/srv/dos").cells[0].state, CellState::NotInstalled);
    const FleetMachine& e = MachineNamed(fleet, "e");
    EXPECT_TRUE(e.restartNeeded);
    EXPECT_EQ(e.exitCode, 3010);
    EXPECT_EQ(e.cells[1].state, CellState::Current);
    EXPECT_EQ(MachineNamed(fleet, "f").cells[1].state, CellState::Current);

    EXPECT_EQ(fleet.summary.machines, 7);
    EXPECT_EQ(fleet.summary.applications, 2);
    EXPECT_EQ(fleet.summary.failed, 2); // a's cell, and b's last run
    // behind is 0 even though a's list shows an update available, because a's cell counts as
    // failed.
    EXPECT_EQ(fleet.summary.behind, 0);
    EXPECT_EQ(fleet.summary.deferred, 1);
    // The only restart needed is e's.
    EXPECT_EQ(fleet.summary.restartNeeded, 1);
    EXPECT_EQ(fleet.summary.current, 3); // d's two prefixes, and f
    // Per-state counts for editor.exe, indexed by CellState. The six counts add up to 7, one per
    // machine.
    const std::array<int, kCellStateCount> editor = {1, 0, 1, 1, 1, 3};
    EXPECT_EQ(fleet.applications[0].machines, editor);
}

TEST(FleetTest, ThePageShowsMachinesTextAsTextOnly) {
    // Copied into the page unescaped, this text would close the script element, add an image and
    // open an HTML comment. It also carries the @@DATOS@@ marker.
    const std::string hostile = R"(</script><img src=x onerror=alert(1)><!--@@DATOS@@)";
    FleetBuilder builder;
    builder.add("x.json", ReportJson("pc \\\"" + hostile, "2026-12-17T08:00:00Z", "failed",
                                     Reported("a<b>.exe", "failed", hostile)));
    // addUnread takes a source and a reason directly, so this unread entry reaches the page
    // without any file being parsed.
    builder.addUnread("<!--@@BARRAS@@-->" + hostile, "No es un documento JSON.");
    const std::string page = FleetPageHtml(builder.build(), "2026-12-17T09:00:00Z");

    // Only the template's own elements: two scripts, no image, every marker filled once.
    const auto count = [&](std::string_view text) {
        std::size_t n = 0;
        for (std::size_t at = page.find(text); at != std::string::npos;
             at = page.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    // The template has two script elements, so exactly two opening and two closing tags mean none
    // came from the data. No comment opener survives, and @@GENERADA@@ is filled.
    EXPECT_EQ(count("</script>"), 2U);
    EXPECT_EQ(count("<script"), 2U);
    EXPECT_EQ(count("<img"), 0U);
    EXPECT_EQ(count("<!--"), 0U);
    EXPECT_EQ(count("@@GENERADA@@"), 0U);
    // The unread source appears with &lt; and &gt;, its marker included, so the marker is not
    // filled like one of the template's.
    EXPECT_NE(page.find("&lt;!--@@BARRAS@@--&gt;&lt;/script&gt;&lt;img src=x"), std::string::npos);
    // The title shows the name and then the file in brackets, here both a<b>.exe, each escaped.
    EXPECT_NE(page.find("<td class=\"nombre\" title=\"a&lt;b&gt;.exe (a&lt;b&gt;.exe)\">"),
              std::string::npos);
    // The generation time 2026-12-17T09:00:00Z is shown as 2026-12-17 09:00:00 UTC.
    EXPECT_NE(page.find("Página generada el 2026-12-17 09:00:00 UTC"), std::string::npos);

    // The script's data is JSON that still says what the files said.
    const std::size_t start = page.find("<script type=\"application/json\" id=\"datos-flota\">");
    ASSERT_NE(start, std::string::npos);
    // The data runs from just after the opening tag's > to the next </script>. That closing tag
    // must be the template's own, since the data holds none.
    const std::size_t from = page.find('>', start) + 1;
    const std::string data = page.substr(from, page.find("</script>", from) - from);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(data).get(root), simdjson::SUCCESS) << data;
    EXPECT_EQ(std::string(root["maquinas"].at(0).at(0).get_string().value()), "pc \"" + hostile);
    EXPECT_EQ(std::string(root["estados"].at(0).get_string().value()), "f");

    // All five characters < > ' " & are replaced, with the apostrophe written as the numeric
    // &#39;.
    EXPECT_EQ(HtmlEscaped(R"(<a href='x'>"&"</a>)"),
              "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}

TEST(FleetTest, TheDataIsTheSameAggregateForOtherTools) {
    FleetBuilder builder;
    // The report and the list share machine a and prefix /p, so they form one machine. Its list
    // time comes from the list and its last run from the report. FleetJson writes English keys
    // under format quenvo-fleet version 1, unlike the page's maquinas and estados.
    builder.add("a.json", ReportJson("a", "2026-12-17T08:00:00Z", "failed",
                                     Reported("editor.exe", "failed", "código 1603"), "/p"));
    // The list one second later still shows 2.0 behind, so the cell stays failed. It combines
    // installedVersion 2.0 with the report's exit code 1603, as in the grid test above.
    builder.add("a.list.json", ListJson("a", "2026-12-17T08:00:01Z",
                                        Listed("editor.exe", "2.0", "update available"), "/p"));
    builder.addUnread("roto.json", "No es un documento JSON.");
    const std::string json = FleetJson(builder.build(), "2026-12-17T09:00:00Z");
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
    EXPECT_EQ(std::string(root["format"].get_string().value()), "quenvo-fleet");
    EXPECT_EQ(root["version"].get_int64().value(), 1);
    EXPECT_EQ(root["summary"]["failed"].get_int64().value(), 1);
    EXPECT_EQ(root["applications"].at(0)["machines"]["failed"].get_int64().value(), 1);
    simdjson::dom::element machine = root["machines"].at(0);
    EXPECT_EQ(std::string(machine["prefix"].get_string().value()), "/p");
    EXPECT_EQ(std::string(machine["listTime"].get_string().value()), "2026-12-17T08:00:01Z");
    EXPECT_EQ(root["machines"].get_array().value().size(), 1U);
    EXPECT_EQ(std::string(machine["lastRun"]["outcome"].get_string().value()), "failed");
    simdjson::dom::element cell = machine["applications"].at(0);
    EXPECT_EQ(std::string(cell["state"].get_string().value()), "failed");
    EXPECT_EQ(std::string(cell["installedVersion"].get_string().value()), "2.0");
    EXPECT_EQ(cell["exitCode"].get_int64().value(), 1603);
    // The unread entry keeps the name given to addUnread, under the key file.
    EXPECT_EQ(std::string(root["unread"].at(0)["file"].get_string().value()), "roto.json");
}

} // namespace
} // namespace quenvo::report
