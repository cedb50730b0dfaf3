#include "core/uninstall/installer_family.h"

#include "platform/formats/ascii_text.h"
#include "platform/formats/command_line.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace quenvo::uninstall {

namespace {

// The text as UTF-16LE bytes, as Windows resources hold it.
std::string utf16(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

struct FamilyMark {
    InstallerFamily family;
    std::string bytes;
};

const std::array<FamilyMark, 4>& familyMarks() {
    static const std::array<FamilyMark, 4> marks{{
        {InstallerFamily::Nsis, "Nullsoft"},
        {InstallerFamily::Nsis, utf16("Nullsoft")},
        {InstallerFamily::Inno, "Inno Setup"},
        {InstallerFamily::Inno, utf16("Inno Setup")},
    }};
    return marks;
}

std::size_t longestMark() {
    std::size_t longest = 0;
    for (const FamilyMark& mark : familyMarks()) {
        longest = std::max(longest, mark.bytes.size());
    }
    return longest;
}

// How much of an uninstaller is read: the marks sit in its first megabytes, and a huge file
// is no uninstaller of a known family.
constexpr std::size_t kMostBytesRead = std::size_t{64} << 20;

} // namespace

InstallerFamily InstallerFamilyOfBytes(std::string_view bytes) {
    for (const FamilyMark& mark : familyMarks()) {
        if (bytes.find(mark.bytes) != std::string_view::npos) {
            return mark.family;
        }
    }
    return InstallerFamily::Unknown;
}

InstallerFamily InstallerFamilyOfFile(const std::string& path) {
    // From the UTF-8 form: a plain narrow path reads as Latin-1 on Windows.
    std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                       std::ios::binary);
    if (!file) {
        return InstallerFamily::Unknown;
    }
    // Read in pieces that overlap by a mark's length, so that a mark across two is found.
    const std::size_t overlap = longestMark();
    std::string window;
    std::array<char, 1 << 16> buffer{};
    for (std::size_t read = 0; read < kMostBytesRead && file;) {
        file.read(buffer.data(), buffer.size());
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got == 0) {
            break;
        }
        read += got;
        window.append(buffer.data(), got);
        if (const InstallerFamily family = InstallerFamilyOfBytes(window);
            family != InstallerFamily::Unknown) {
            return family;
        }
        window.erase(0, window.size() > overlap ? window.size() - overlap : 0);
    }
    return InstallerFamily::Unknown;
}

InstallerFamily InstallerFamilyOfSwitches(std::string_view switches) {
    for (const std::string& word : formats::splitCommandLineArguments(std::string(switches))) {
        if (word == "/S") {
            return InstallerFamily::Nsis;
        }
        if (formats::equalsIgnoringAsciiCase(word, "/VERYSILENT") ||
            formats::equalsIgnoringAsciiCase(word, "/SILENT")) {
            return InstallerFamily::Inno;
        }
    }
    return InstallerFamily::Unknown;
}

std::string SilentUninstallSwitches(InstallerFamily family) {
    switch (family) {
    case InstallerFamily::Nsis:
        return "/S";
    case InstallerFamily::Inno:
        return "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART";
    case InstallerFamily::Unknown:
        break;
    }
    return {};
}

} // namespace quenvo::uninstall
