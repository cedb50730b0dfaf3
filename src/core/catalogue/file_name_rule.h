// The rule for the file names that a catalogue gives its installers, which the store and
// the publisher's tool both apply: a name that breaks it is refused before anything is
// downloaded, and reported by the tool's check. Plain functions; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvo {

// Why a catalogue file name cannot be used, in Spanish; nothing when it can. The download is
// saved under the name, and a portable program gets a folder named after its part before
// the last dot, so the name must stay inside the folder it is joined to (no separator or
// drive, and a part before the last dot that is not empty, dots or blanks, which Windows
// would read as the folder itself or its parent), must not change when Windows drops a
// final dot or blank, and must stay whole inside a quoted command line and a log line (no
// double quotation mark, no control character).
std::optional<std::string> FileNameFault(std::string_view name);
// The name passes FileNameFault.
bool IsBareFileName(std::string_view name);
// The name with its control characters written as "\xNN", for messages and logs.
std::string ShownFileName(std::string_view name);

} // namespace quenvo
