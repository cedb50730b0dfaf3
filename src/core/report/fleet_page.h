// The fleet as one self-contained HTML page in Spanish: a summary, a grid of machines and
// applications that an inline script draws, filters and sorts, a bar per application and
// the files that could not be read. Nothing outside the page is loaded, so that it opens
// from a share or a mail attachment. Every text from a machine's files is escaped, and the
// data the script reads cannot close its element.
#pragma once

#include "core/report/fleet.h"

#include <string>
#include <string_view>

namespace quenvo::report {

// `time`: when the page is made, RFC 3339 in UTC.
std::string FleetPageHtml(const Fleet& fleet, const std::string& time);

// `text` with &, <, >, " and ' as character references: fit for an element's text and for
// a quoted attribute.
std::string HtmlEscaped(std::string_view text);

// The page's template, embedded at build time from fleet_page.html.
std::string_view FleetPageTemplate();

} // namespace quenvo::report
