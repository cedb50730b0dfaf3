// The installation runner: installs the downloaded jobs one after another. It runs on a
// thread of its own, started once per run by the installer window's hand-over; the
// installation sequence reaches the windows through an adapter that hands each of its
// calls to the GUI thread and waits for it.
#pragma once

#include "core/install/installation_sequence.h"

namespace quenvo {

class Store;

// Installs the downloaded jobs of Form2, a window of `store`, with the run's folders and
// counters of `store`.
void InstallAll(Store& store, const install::InstallPauses& pauses = {});
// The same with the machine operations given: the store's own are the system's behind the
// run's trust check.
void InstallAll(Store& store, install::InstallOperations operations,
                const install::InstallPauses& pauses);

} // namespace quenvo
