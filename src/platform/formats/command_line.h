// Command lines of setup programs, in the form that Windows programs receive them.
#pragma once

#include <string>
#include <vector>

namespace quenvo::formats {

// The command line that starts `program` with `parameters`: the program path in double
// quotation marks (left as it is when it already holds one), then, only when there are
// parameters, one blank and the parameters.
std::string buildCommandLine(const std::string& program, const std::string& parameters);

// Splits a parameter text into arguments as a Windows program's CommandLineToArgvW does
// for everything after the program name: blanks and tabs separate arguments outside
// quotation marks; 2n backslashes before a quotation mark give n backslashes and the mark
// opens or closes quoting, 2n+1 give n backslashes and a literal mark; other backslashes
// are literal; inside quoting, a mark followed by a mark gives a literal mark and ends
// the quoting.
std::vector<std::string> splitCommandLineArguments(const std::string& parameters);

// The parameter text that splitCommandLineArguments reads back as `arguments`: arguments
// without blanks, tabs or quotation marks stay as they are, others are quoted with their
// marks and the backslashes before them escaped.
std::string joinCommandLineArguments(const std::vector<std::string>& arguments);

} // namespace quenvo::formats
