// The console program's exit codes. Deployment tools read them as the Windows Installer's
// (0 done, 3010 done with a restart needed, 1618 another installation in progress); 1, 2,
// 3 and 350 (94 on POSIX systems) are the store's own. RunExitCode gives 0, 1 and 3010 from a run's
// report.
#pragma once

namespace quenvo::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoCatalogue = 3;
inline constexpr int kExitRestartNeeded = 3010;
inline constexpr int kExitAnotherRun = 1618;
// The machine waits for a restart and the policy says to stop (RebootPendingAction=stop):
// nothing was installed. 350 as other package managers give it; a POSIX exit status keeps
// 8 bits only, so there it is 94 (350 would arrive as that anyway).
#ifdef _WIN32
inline constexpr int kExitRestartPending = 350;
#else
inline constexpr int kExitRestartPending = 94;
#endif

} // namespace quenvo::cli
