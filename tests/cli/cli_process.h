// The console program run as a real process, as a deployment tool runs it: a copy of the
// built program in the test's own program folder (where it keeps its catalogue), its
// environment pointing every folder it uses into the test's sandbox, and its standard
// output, standard error and exit code taken.
#pragma once

#include "support/sandbox.h"

#include <map>
#include <string>
#include <vector>

namespace quenvo::test {

struct CliRun {
    int exitCode = -1;
    std::string output;
    std::string error;
};

class CliProcess {
  public:
    // Places the program in `sandbox`'s "program" folder; the prefix is "prefix", the
    // temporary folder "tmp", the data and log folders "data" and "state".
    explicit CliProcess(const Sandbox& sandbox);

    // Set or changed for every later run: QUENVO_CATALOG_URL, QUENVO_CA_BUNDLE and the like.
    std::map<std::string, std::string> environment;

    // A program (absolute path) and its arguments that start the console program, which
    // follows them with its own; empty: started directly.
    std::vector<std::string> startedThrough;

    // A run still going after 100 s is killed: its exit code is then -1.
    CliRun run(const std::vector<std::string>& arguments) const;
    // The same with standard error on a terminal, as a person at a console sees the run; the
    // terminal's line ends are given back as "\n".
    CliRun runOnTerminal(const std::vector<std::string>& arguments) const;

    // The program's folder, ending with '/'.
    std::string programFolder() const;
    // The run logs written so far, by name.
    std::vector<std::string> runLogs() const;

  private:
    CliRun runWith(const std::vector<std::string>& arguments, bool errorOnTerminal) const;

    const Sandbox& sandbox_;
};

// A POSIX exit status keeps the code's low 8 bits: 1618 arrives as 82, 3010 as 194. Windows
// keeps the whole code.
int ExitStatus(int code);

bool Contains(const std::string& text, const std::string& part);

// Lower-case hexadecimal, as the catalogue and the reports write a sum.
std::string Sha256Of(const std::string& bytes);

} // namespace quenvo::test
