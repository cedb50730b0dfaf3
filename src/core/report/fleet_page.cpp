/*
 * Builds the fleet's HTML page by filling markers in the template from FleetPageTemplate with
 * pieces made here. The pieces are the summary figures, the list of unread files, a table of
 * stacked bars with one row per application, the generation time and a compact JSON of the grid
 * for the page's script. Text from machines passes through HtmlEscaped before it goes into markup,
 * and the script data passes through scriptSafe. kStateLooks and kStateLetters follow CellState's
 * order, so a state's index picks its label, colour and letter.
 */
#include "core/report/fleet_page.h"

#include "core/common/json_text.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace quenvo::report {

namespace {

struct StateLook {
    const char* label;
    const char* colour;
};

// Indexed by CellState; the colours of the page's legend.
constexpr std::array<StateLook, kCellStateCount> kStateLooks = {{
    {"Al día", "#2e9d4f"},
    {"Actualización disponible", "#e0a526"},
    {"Error", "#d2383b"},
    {"Aplazada", "#6c5ccf"},
    {"No instalada", "#c9ced6"},
    {"Sin datos", "#eef0f3"},
}};

// One letter per cell in the page's data, as the script reads it.
constexpr std::array<char, kCellStateCount> kStateLetters = {'c', 'u', 'f', 'd', 'n', 'x'};

// Each figure gets the id "resumen-" plus its key, e.g. resumen-al-dia, and its value as a plain
// number; the label and id come from the fixed calls below, not from machines.
void appendFigure(std::string& out, const char* id, int value, const char* label) {
    out += "<div class=\"cifra\" id=\"resumen-";
    out += id;
    out += "\"><span class=\"valor\">";
    out += std::to_string(value);
    out += "</span><span class=\"etiqueta\">";
    out += label;
    out += "</span></div>\n";
}

std::string summaryHtml(const FleetSummary& summary) {
    std::string out = "<div id=\"resumen\">\n";
    appendFigure(out, "equipos", summary.machines, "Equipos");
    appendFigure(out, "aplicaciones", summary.applications, "Aplicaciones");
    appendFigure(out, "al-dia", summary.current, "Equipos al día");
    appendFigure(out, "atrasados", summary.behind, "Con actualizaciones pendientes");
    appendFigure(out, "con-errores", summary.failed, "Con errores");
    appendFigure(out, "reinicio", summary.restartNeeded, "Esperan un reinicio");
    appendFigure(out, "aplazadas", summary.deferred, "Con actualizaciones aplazadas");
    out += "</div>";
    return out;
}

std::string barsHtml(const Fleet& fleet) {
    if (fleet.applications.empty()) {
        return "<p>Ningún archivo leído nombra aplicaciones.</p>";
    }
    // Bars are drawn in an SVG space 1000 units wide, which preserveAspectRatio="none" stretches
    // to fit the cell.
    constexpr int kWidth = 1000;
    std::string out = "<table>\n";
    // Kept at least 1 so that an empty fleet cannot divide by zero.
    const int total = std::max(1, fleet.summary.machines);
    for (const FleetApplication& application : fleet.applications) {
        std::string counts;
        std::string rects;
        int x = 0;
        for (std::size_t state = 0; state < kCellStateCount; ++state) {
            const int machines = application.machines[state];
            // A state that no machine is in gets neither a rectangle nor a part in the label.
            if (machines == 0) {
                continue;
            }
            const std::string part =
                std::string(kStateLooks[state].label) + ": " + std::to_string(machines);
            counts += (counts.empty() ? "" : ", ") + part;
            // Integer division rounds each width down: with 7 machines, 3 current and 4 failed,
            // the widths are 428 and 571, so the bar ends a little short of 1000.
            const int width = machines * kWidth / total;
            rects += "<rect x=\"" + std::to_string(x) + "\" width=\"" + std::to_string(width) +
                     "\" height=\"14\" fill=\"" + kStateLooks[state].colour + "\" data-estado=\"" +
                     CellStateName(static_cast<CellState>(state)) + "\" data-equipos=\"" +
                     std::to_string(machines) + "\"><title>" + part + "</title></rect>";
            // Rectangles are laid from left to right in state order, from Current to Unknown.
            x += width;
        }
        // Names, files and versions come from machines' documents and are escaped; the rects hold
        // only numbers, fixed labels and state names.
        out += "<tr data-archivo=\"" + HtmlEscaped(application.file) +
               "\"><td class=\"nombre\" title=\"" +
               HtmlEscaped(application.name + " (" + application.file + ")") + "\">" +
               HtmlEscaped(application.name) + "</td><td class=\"version\">" +
               HtmlEscaped(application.latestVersion) +
               "</td><td><svg viewBox=\"0 0 1000 14\" preserveAspectRatio=\"none\" role=\"img\" "
               "aria-label=\"" +
               HtmlEscaped(counts) + "\">" + rects + "</svg></td></tr>\n";
    }
    out += "</table>";
    return out;
}

// Returns empty text when every file was read, so the marker leaves no section at all.
std::string unreadHtml(const std::vector<UnreadInput>& unread) {
    if (unread.empty()) {
        return {};
    }
    std::string out = "<section id=\"no-leidos\" aria-labelledby=\"titulo-no-leidos\">\n"
                      "<h2 id=\"titulo-no-leidos\">No leídos</h2>\n"
                      "<p>Estos archivos no se tuvieron en cuenta:</p>\n<ul>\n";
    for (const UnreadInput& input : unread) {
        out += "<li><code>" + HtmlEscaped(input.source) + "</code>: " + HtmlEscaped(input.reason) +
               "</li>\n";
    }
    out += "</ul>\n</section>";
    return out;
}

// Texts that repeat across the fleet (versions, messages, programs) are kept once.
class TextTable {
  public:
    // Empty text maps to -1, so the script sees -1 where there is no version or message; other
    // texts get indices in the order first seen, e.g. "1.2", "2.0", "1.2" give 0, 1, 0.
    int indexOf(const std::string& text) {
        if (text.empty()) {
            return -1;
        }
        const auto [position, added] = index_.try_emplace(text, static_cast<int>(texts_.size()));
        if (added) {
            // Pointers to the map's keys stay valid when the unordered_map rehashes, because
            // rehashing moves no elements; this avoids storing each text twice.
            texts_.push_back(&position->first);
        }
        return position->second;
    }
    const std::vector<const std::string*>& texts() const { return texts_; }

  private:
    std::unordered_map<std::string, int> index_;
    std::vector<const std::string*> texts_;
};

template <typename Integer> void appendNumberOrNull(std::string& out, const Integer& value) {
    out += value ? std::to_string(*value) : "null";
}

// The grid's data for the script, compact: a letter per cell for its state, and texts by
// their index in one table.
std::string pageData(const Fleet& fleet) {
    TextTable texts;
    std::string apps = "[";
    for (std::size_t i = 0; i < fleet.applications.size(); ++i) {
        const FleetApplication& application = fleet.applications[i];
        apps += i == 0 ? "[" : ",\n[";
        AppendJsonString(apps, application.name);
        apps += ",";
        AppendJsonString(apps, application.file);
        apps += ",";
        AppendJsonString(apps, application.latestVersion);
        apps += "]";
    }
    apps += "]";
    std::string machines = "[";
    std::string states = "[";
    std::string versions = "[";
    std::string details = "[";
    // Each machine adds one entry to each of the four arrays, so index m is the same machine in
    // all of them; that is why they share one separator.
    for (std::size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        const char* separator = m == 0 ? "" : ",\n";
        machines += separator;
        machines += "[";
        AppendJsonString(machines, machine.machine);
        machines += ",";
        AppendJsonString(machines, machine.prefix);
        machines += ",";
        AppendJsonString(machines, machine.reportTime);
        machines += ",";
        AppendJsonString(machines, machine.outcome);
        machines += ",";
        appendNumberOrNull(machines, machine.exitCode);
        machines += ",";
        AppendJsonString(machines, machine.command);
        machines += machine.restartNeeded ? ",1," : ",0,";
        AppendJsonString(machines, machine.listTime);
        machines += "]";
        states += separator;
        states += '"';
        versions += separator;
        versions += "[";
        details += separator;
        details += "{";
        bool firstDetail = true;
        for (std::size_t column = 0; column < machine.cells.size(); ++column) {
            const FleetCell& cell = machine.cells[column];
            // The state string has one letter per application, so the script finds column c at
            // character c.
            states += kStateLetters[static_cast<std::size_t>(cell.state)];
            versions += column == 0 ? "" : ",";
            versions += std::to_string(texts.indexOf(cell.installedVersion));
            // Cells with no message, exit code or programs get no details entry; the object is
            // keyed by column number as text, e.g. {"3":[0,1,[2]]}.
            if (cell.message.empty() && !cell.exitCode && cell.runningPrograms.empty()) {
                continue;
            }
            details += firstDetail ? "\"" : ",\"";
            firstDetail = false;
            // A details entry is [message index, exit code or null, [program indices]]; the
            // message index is -1 when only a code or programs are present.
            details +=
                std::to_string(column) + "\":[" + std::to_string(texts.indexOf(cell.message)) + ",";
            appendNumberOrNull(details, cell.exitCode);
            details += ",[";
            for (std::size_t p = 0; p < cell.runningPrograms.size(); ++p) {
                details += p == 0 ? "" : ",";
                details += std::to_string(texts.indexOf(cell.runningPrograms[p]));
            }
            details += "]]";
        }
        states += '"';
        versions += "]";
        details += "}";
    }
    // The machines, states, versions and details arrays were opened with "[" above and are closed
    // here.
    std::string data = "{\"apps\":" + apps + ",\n\"maquinas\":" + machines +
                       "],\n\"estados\":" + states + "],\n\"versiones\":" + versions +
                       "],\n\"detalles\":" + details + "],\n\"textos\":[";
    const std::vector<const std::string*>& table = texts.texts();
    for (std::size_t i = 0; i < table.size(); ++i) {
        data += i == 0 ? "" : ",";
        AppendJsonString(data, *table[i]);
    }
    data += "]}";
    return data;
}

// JSON inside a script element: "<", ">" and "&" as JSON escapes, so that no "</script>",
// "<!--" or the like in a machine's text can end the element or change how it is read.
std::string scriptSafe(const std::string& json) {
    std::string out;
    // Each of the three characters grows from 1 to 6 bytes, so the reserve adds a sixteenth as an
    // estimate; JSON strings read these escapes back as the same characters.
    out.reserve(json.size() + json.size() / 16);
    for (const char c : json) {
        switch (c) {
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '&':
            out += "\\u0026";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The template with each marker replaced by its text. The markers are found in the template
// alone, never in text that came from a machine.
std::string filled(std::string_view page,
                   const std::vector<std::pair<std::string_view, std::string>>& parts) {
    std::vector<std::size_t> places;
    std::size_t size = page.size();
    for (const auto& [marker, text] : parts) {
        // Only the first occurrence of each marker is replaced.
        places.push_back(page.find(marker));
        size += text.size();
    }
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Replacements are applied in the order their markers appear, so the copy moves forward
    // through the template once; a missing marker's npos sorts last and is skipped.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    std::string out;
    out.reserve(size);
    std::size_t from = 0;
    for (const std::size_t i : order) {
        const std::size_t at = places[i];
        if (at == std::string_view::npos) {
            continue;
        }
        out.append(page.substr(from, at - from));
        out += parts[i].second;
        // Copying resumes after the marker, so the marker itself never reaches the output.
        from = at + parts[i].first.size();
    }
    out.append(page.substr(from));
    return out;
}

} // namespace

// Covers both quote kinds, so the result can go inside attribute values as well as element text;
// each character is handled once, so "&lt;" in the input becomes "&amp;lt;".
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// "2026-12-17T10:00:00Z" as a person reads it: "2026-12-17 10:00:00 UTC".
std::string readableTime(std::string time) {
    // Only the exact 20-character form with T and Z is changed; a time with fractional seconds or
    // an offset is shown as written.
    if (time.size() == 20 && time[10] == 'T' && time.back() == 'Z') {
        time[10] = ' ';
        time.back() = ' ';
        time += "UTC";
    }
    return time;
}

} // namespace

std::string FleetPageHtml(const Fleet& fleet, const std::string& time) {
    // Every piece is built in full before filling; a marker that the template lacks is skipped,
    // and its piece is left out of the page.
    return filled(FleetPageTemplate(), {
                                           {"@@GENERADA@@", HtmlEscaped(readableTime(time))},
                                           {"<!--@@RESUMEN@@-->", summaryHtml(fleet.summary)},
                                           {"<!--@@NO_LEIDOS@@-->", unreadHtml(fleet.unread)},
                                           {"<!--@@BARRAS@@-->", barsHtml(fleet)},
                                           {"@@DATOS@@", scriptSafe(pageData(fleet))},
                                       });
}

} // namespace quenvo::report
