// The installation runner: installs the downloaded jobs one after another. It runs on a
// thread of its own, started once per run by the installer window's hand-over, and hands
// every change of windows and jobs to the GUI thread, waiting for each.
#pragma once

namespace quenvo {

void InstallAll();

// Tests shorten the fixed pauses before each job and before the reconciliation.
void SetInstallPausesForTesting(int beforeJobMilliseconds, int beforeReconcileMilliseconds);

} // namespace quenvo
