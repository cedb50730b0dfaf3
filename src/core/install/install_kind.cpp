/*
 * Maps the catalogue's kind texts to InstallKind by an exact, case-sensitive comparison over a
 * fixed table. It also tells which kinds start a setup program and words the message for an
 * unknown kind.
 */
#include "core/install/install_kind.h"

#include <array>
#include <utility>

namespace quenvo::install {

namespace {

constexpr std::array<std::pair<std::string_view, InstallKind>, 6> kKindTexts{{
    {"1", InstallKind::Setup},
    {"2", InstallKind::WindowsInstaller},
    {"3", InstallKind::SetupWithoutSwitches},
    {"4", InstallKind::ZippedSetup},
    {"p1", InstallKind::PortableArchive},
    {"p3", InstallKind::PortableProgram},
}};

} // namespace

// Linear scan: "p1" matches, while "P1", " p1" and "" all give nothing.
std::optional<InstallKind> ParseInstallKind(std::string_view text) {
    for (const auto& [name, kind] : kKindTexts) {
        if (name == text) {
            return kind;
        }
    }
    return std::nullopt;
}

bool IsInstallKind(std::string_view text) {
    return ParseInstallKind(text).has_value();
}

bool StartsAProgram(InstallKind kind) {
    // With no default label, a compiler can warn when a new kind is added and missing here. A
    // value outside the listed kinds falls through and returns false.
    switch (kind) {
    case InstallKind::Setup:
    case InstallKind::WindowsInstaller:
    case InstallKind::SetupWithoutSwitches:
    case InstallKind::ZippedSetup:
        return true;
    case InstallKind::PortableArchive:
    case InstallKind::PortableProgram:
        break;
    }
    return false;
}

std::string UnknownInstallKindText(std::string_view text) {
    // The text is quoted exactly as it came, spaces included, so it can be recognised in the
    // message.
    return "Tipo de instalación desconocido: \"" + std::string(text) + "\"";
}

} // namespace quenvo::install
