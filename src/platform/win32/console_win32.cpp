#include "platform/console.h"
#include "platform/formats/command_line.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>

namespace quenvo::platform {

namespace {

HANDLE handleOf(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

} // namespace

bool isTerminal(StandardStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

void writeStandardStream(StandardStream stream, std::string_view text) {
    HANDLE handle = handleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) != 0) {
        // The console's code page is the user's; wide text needs none, and changing the code
        // page would outlive the program in the console it shares with cmd.
        const std::wstring wide = win32::widen(text);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            std::size_t chunk = std::min<std::size_t>(wide.size() - done, 16384);
            // A character outside the basic plane is two units: never split between writes.
            if (done + chunk < wide.size() && wide[done + chunk - 1] >= 0xD800 &&
                wide[done + chunk - 1] <= 0xDBFF) {
                --chunk;
            }
            if (WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(chunk), &written,
                              nullptr) == 0 ||
                written == 0) {
                return;
            }
            done += written;
        }
        return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1U << 20U));
        if (WriteFile(handle, text.data() + done, chunk, &written, nullptr) == 0 || written == 0) {
            return;
        }
        done += written;
    }
}

std::vector<std::string> programArguments(int, char*[]) {
    const std::string line = win32::narrow(GetCommandLineW());
    // The program's name ends at its closing quotation mark, or else at the first blank: no
    // escapes count there.
    std::size_t end = 0;
    if (!line.empty() && line[0] == '"') {
        end = line.find('"', 1);
        end = end == std::string::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(" \t");
        end = end == std::string::npos ? line.size() : end;
    }
    return formats::splitCommandLineArguments(line.substr(end));
}

} // namespace quenvo::platform
