// The run log of the windowed store: opened in the store's log folder when the process
// starts, before anything it records happens, and kept until the process ends.
#pragma once

namespace quenvo {

void OpenRunLog();

} // namespace quenvo
