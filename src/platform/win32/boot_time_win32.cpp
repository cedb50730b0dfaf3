/*
 * Estimates when the machine booted in two ways: the wall clock minus the tick count, and the boot
 * time the kernel reports through an ntdll query looked up at run time. It returns the later of
 * the two when the kernel's answer is usable, and otherwise the tick estimate.
 */
#include "platform/boot_time.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace quenvo::platform {

namespace {

// SystemTimeOfDayInformation's answer: the kernel's boot time as a FILETIME count.
struct TimeOfDay {
    LARGE_INTEGER bootTime;
    LARGE_INTEGER currentTime;
    LARGE_INTEGER timeZoneBias;
    ULONG timeZoneId;
    ULONG reserved;
    ULONGLONG bootTimeBias;
    ULONGLONG sleepTimeBias;
};

constexpr ULONG kSystemTimeOfDayInformation = 3;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// Returns nullopt when ntdll or its export cannot be found, when the query returns a negative
// status, or when the boot time is not after 1970.
std::optional<std::chrono::system_clock::time_point> kernelBootTime() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return std::nullopt;
    }
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
    TimeOfDay answer{};
    ULONG length = 0;
    if (query == nullptr ||
        query(kSystemTimeOfDayInformation, &answer, sizeof(answer), &length) < 0 ||
        answer.bootTime.QuadPart <= kUnixEpochInFileTime) {
        return std::nullopt;
    }
    // FILETIME counts 100 ns units, so the difference becomes a duration at ratio 1/10^7 before it
    // is converted. For example, kUnixEpochInFileTime + 10,000,000 gives one second past the Unix
    // epoch.
    const std::int64_t sinceEpoch = answer.bootTime.QuadPart - kUnixEpochInFileTime;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(sinceEpoch)));
}

} // namespace

std::optional<std::chrono::system_clock::time_point> machineBootTime() {
    const auto now = std::chrono::system_clock::now();
    const auto byTicks = now - std::chrono::milliseconds(GetTickCount64());
    const std::optional<std::chrono::system_clock::time_point> byKernel = kernelBootTime();
    // Windows gives both alike; under Wine only the kernel's follows the prefix.
    return byKernel && *byKernel <= now ? std::max(byTicks, *byKernel) : byTicks;
}

} // namespace quenvo::platform
