// The pictures compiled into the program. The GUI library is static, so the linker
// keeps them only when something asks for them: call EnsureResources before loading one.
#pragma once

#include <QPixmap>

namespace quenvo {

void EnsureResources();

// One of the pictures, by its file name under images/.
QPixmap Picture(const char* name);

} // namespace quenvo
