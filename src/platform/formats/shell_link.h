// Writer of Windows shell link (".lnk") files in the MS-SHLLINK binary format.
#pragma once

#include <optional>
#include <string>

namespace quenvo::formats {

// The three settings of a shortcut, in Windows form and UTF-8 ("C:\P\Tool\Tool.exe").
struct ShellLinkFields {
    std::string target;
    std::string arguments;
    std::string workingFolder;
};

// The bytes of a .lnk file that points at `target` through its LinkInfo (the local path,
// in the system code page and in UTF-16), with the working folder and the arguments as
// UTF-16 string data; empty texts are left out. Nothing else is set: no description, no
// icon, no hot key, the normal window state. Nothing when a text is not valid UTF-8 or is
// too long for the format.
std::optional<std::string> buildShellLink(const ShellLinkFields& fields);

} // namespace quenvo::formats
