// The store's UTF-8 text in Qt, and addresses handed to the desktop.
#pragma once

#include <QString>
#include <string_view>

namespace quenvo {

// `utf8` as a QString.
QString ToQString(std::string_view utf8);

// Opens `address` with the desktop's handler for it. Whether the system could open it is
// not looked at: a browser that cannot be started is not reported.
void OpenAddress(const QString& address);
void OpenAddress(std::string_view address);

} // namespace quenvo
