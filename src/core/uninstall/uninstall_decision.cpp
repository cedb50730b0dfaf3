/*
 * Chooses a silent removal for an uninstall entry by trying, in order, a Windows Installer product
 * code, the quiet command and a recognised installer family. The first that applies returns;
 * otherwise the decision stays NeedsAPerson with only the interactive command filled.
 */
#include "core/uninstall/uninstall_decision.h"

#include "core/install/install_plan.h"
#include "platform/wine_prefix.h"

#include <optional>

namespace quenvo::uninstall {

namespace {

std::optional<std::string> windowsInstallerCode(const UninstallEntry& entry) {
    // Both command lines are tried before the key name, so a code named in a command wins over the
    // key.
    for (const std::string* line : {&entry.uninstallString, &entry.quietUninstallString}) {
        if (std::optional<std::string> code = WindowsInstallerProductCode(*line)) {
            return code;
        }
    }
    // The key name is used only for an entry flagged as a Windows Installer package, and only when
    // it has the product code's shape.
    if (entry.windowsInstaller) {
        return ProductCode(entry.keyName);
    }
    return std::nullopt;
}

} // namespace

UninstallDecision DecideUninstall(const UninstallEntry& entry, const FamilyProbe& probe,
                                  std::string_view catalogueSwitches) {
    UninstallDecision decision;
    decision.interactive = SplitCommand(entry.uninstallString);
    if (const std::optional<std::string> code = windowsInstallerCode(entry)) {
        decision.way = UninstallWay::WindowsInstaller;
        decision.productCode = *code;
        decision.command = {install::kMsiexecPath, "/x " + *code + " /qn /norestart"};
        return decision;
    }
    if (const CommandParts quiet = SplitCommand(entry.quietUninstallString);
        !quiet.program.empty()) {
        decision.way = UninstallWay::QuietCommand;
        decision.command = quiet;
        return decision;
    }
    const CommandParts& uninstaller = decision.interactive;
    if (uninstaller.program.empty()) {
        return decision;
    }
    // The file's own marks come first; the catalogue's switches are a fallback when there is no
    // probe or it recognises nothing.
    InstallerFamily family = probe ? probe(uninstaller.program) : InstallerFamily::Unknown;
    if (family == InstallerFamily::Unknown) {
        family = InstallerFamilyOfSwitches(catalogueSwitches);
    }
    if (family == InstallerFamily::Unknown) {
        return decision;
    }
    decision.way = UninstallWay::FamilySwitch;
    decision.family = family;
    const std::string switches = SilentUninstallSwitches(family);
    // For example, parameters /LOG with Inno give /LOG /VERYSILENT /SUPPRESSMSGBOXES /NORESTART.
    decision.command = {uninstaller.program, uninstaller.parameters.empty()
                                                 ? switches
                                                 : uninstaller.parameters + " " + switches};
    return decision;
}

InstallerFamily InstallerFamilyOfProgram(const std::string& windowsProgram) {
    const std::string host = platform::hostPathForWindowsPath(windowsProgram);
    return host.empty() ? InstallerFamily::Unknown : InstallerFamilyOfFile(host);
}

} // namespace quenvo::uninstall
