#include "install_runner.h"

namespace quenvo {

// Stands in until the runner is built: the hand-over has somewhere to go.
void InstallAll() {}

} // namespace quenvo
