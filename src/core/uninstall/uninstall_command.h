// The command lines that uninstall entries hold, taken apart as Windows starts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvo::uninstall {

// A program and its parameter text, both in the form the registry holds them.
struct CommandParts {
    std::string program;
    std::string parameters;
};

// Splits a command line into its program and the parameter text after it, without a command
// interpreter: a program in quotation marks ends at the closing mark; an unquoted one ends at
// the first blank after a name ending in ".exe" (entries often leave "C:\Program Files\..."
// unquoted, and Windows tries the longer names too), else at the first blank. The parameter
// text is kept as written, blanks before it dropped. Empty parts for an empty line.
CommandParts SplitCommand(std::string_view commandLine);

// A product code "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits), as written; nothing
// for any other text.
std::optional<std::string> ProductCode(std::string_view text);

// The product code of a command line that runs the Windows Installer ("MsiExec.exe /I{…}" or
// "/X{…}", with or without a blank, any case, any folder); nothing for any other command.
std::optional<std::string> WindowsInstallerProductCode(std::string_view commandLine);

// The program as the machine finds it: a bare name ("MsiExec.exe", "rundll32.exe") in the
// Windows system folder, where Windows looks for it; a path as it is.
std::string ProgramInSystemFolder(const std::string& program);

} // namespace quenvo::uninstall
