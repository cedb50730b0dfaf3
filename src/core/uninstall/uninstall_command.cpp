/*
 * Takes apart the command lines of uninstall entries. SplitCommand separates the program from its
 * parameters; WindowsInstallerProductCode uses it to find an msiexec product code after /X or /I,
 * checked against ProductCode's fixed shape; ProgramInSystemFolder places a bare program name in
 * the system folder.
 */
#include "core/uninstall/uninstall_command.h"

#include "platform/formats/ascii_text.h"

namespace quenvo::uninstall {

namespace {

constexpr std::string_view kSystemFolder = "C:\\Windows\\System32\\";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view withoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The file name of a path: what follows its last backslash or slash.
std::string_view fileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

CommandParts SplitCommand(std::string_view commandLine) {
    const std::string_view line = withoutLeadingBlanks(commandLine);
    if (line.empty()) {
        return {};
    }
    std::size_t end = 0;
    std::size_t next = 0;
    if (line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        end = close == std::string_view::npos ? line.size() : close;
        next = close == std::string_view::npos ? line.size() : close + 1;
        return {std::string(line.substr(1, end - 1)),
                std::string(withoutLeadingBlanks(line.substr(next)))};
    }
    end = line.find_first_of(" \t");
    if (end == std::string_view::npos) {
        return {std::string(line), {}};
    }
    // The longest name ending in ".exe" before a blank (or the line's end) wins.
    const std::string upper = formats::upperCaseAscii(line);
    for (std::size_t at = upper.find(".EXE"); at != std::string::npos;
         at = upper.find(".EXE", at + 1)) {
        const std::size_t after = at + 4;
        if (after == line.size() || isBlank(line[after])) {
            end = after;
        }
    }
    return {std::string(line.substr(0, end)), std::string(withoutLeadingBlanks(line.substr(end)))};
}

std::optional<std::string> ProductCode(std::string_view text) {
    constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool fits = kShape[i] == 'X' ? isHex(text[i]) : text[i] == kShape[i];
        if (!fits) {
            return std::nullopt;
        }
    }
    return std::string(text);
}

std::optional<std::string> WindowsInstallerProductCode(std::string_view commandLine) {
    const CommandParts parts = SplitCommand(commandLine);
    const std::string_view name = fileName(parts.program);
    if (!formats::equalsIgnoringAsciiCase(name, "msiexec.exe") &&
        !formats::equalsIgnoringAsciiCase(name, "msiexec")) {
        return std::nullopt;
    }
    const std::string upper = formats::upperCaseAscii(parts.parameters);
    for (const std::string_view option : {"/X", "/I"}) {
        for (std::size_t at = upper.find(option); at != std::string::npos;
             at = upper.find(option, at + 1)) {
            // at + 2 skips the option. The next 38 characters after blanks must form the whole
            // code, so /X{…} and /X {…} both match; an /X inside another word is tried too but
            // fails the shape.
            const std::string_view rest =
                withoutLeadingBlanks(std::string_view(parts.parameters).substr(at + 2));
            if (std::optional<std::string> code = ProductCode(rest.substr(0, 38))) {
                return code;
            }
        }
    }
    return std::nullopt;
}

std::string ProgramInSystemFolder(const std::string& program) {
    // A name holding a separator or a drive colon is already a path; an empty name stays empty.
    if (program.empty() || program.find_first_of("\\/:") != std::string::npos) {
        return program;
    }
    return std::string(kSystemFolder) + program;
}

} // namespace quenvo::uninstall
