#include "platform/machine_name.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace quenvo::platform {

std::string machineName() {
    // The DNS host name, as Ansible's inventory and the other tools of a fleet name it; the
    // NetBIOS name where there is none.
    DWORD size = 0;
    GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &size);
    if (size > 0) {
        std::wstring name(size, L'\0');
        if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, name.data(), &size) != 0) {
            name.resize(size);
            return win32::narrow(name);
        }
    }
    std::wstring name(MAX_COMPUTERNAME_LENGTH + 1, L'\0');
    size = static_cast<DWORD>(name.size());
    if (GetComputerNameW(name.data(), &size) == 0) {
        return {};
    }
    name.resize(size);
    return win32::narrow(name);
}

} // namespace quenvo::platform
