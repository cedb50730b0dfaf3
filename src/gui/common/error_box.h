// The standard error box: a modal critical message with the error's own text.
#pragma once

#include <exception>

class QWidget;

namespace quenvo {

void ShowErrorBox(QWidget* parent, const std::exception& error);

} // namespace quenvo
