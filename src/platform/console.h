// The standard streams of a console program: text for a person in Spanish (UTF-8 in the
// store), and whether a person is watching.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenvo::platform {

enum class StandardStream { Output, Error };

// True when the stream is a terminal (on Windows, a console), not a file or a pipe.
bool isTerminal(StandardStream stream);

// Writes UTF-8 text to the stream and flushes it. A Windows console gets it in its own
// characters, whatever its code page; files and pipes get the UTF-8 bytes as they are.
void writeStandardStream(StandardStream stream, std::string_view text);

// The program's arguments after its name, in UTF-8. On Windows they are read from the
// process's wide command line, so that names outside the console's code page arrive whole.
std::vector<std::string> programArguments(int argc, char* argv[]);

} // namespace quenvo::platform
