// The pictures compiled into the program. The GUI library is static, so the linker
// keeps them only when something asks for them: call this before loading one.
#pragma once

namespace quenvo {

void EnsureResources();

} // namespace quenvo
