// The store's UTF-8 text in Qt, the locale's decimal separator, and addresses handed to the
// desktop.
#pragma once

#include <QString>
#include <string_view>

namespace quenvo {

// `utf8` as a QString.
QString ToQString(std::string_view utf8);

// The decimal separator of the user's locale, for the sizes the windows show; one that is
// not a single ASCII character (which the core's formatters cannot carry) falls back to a
// point. The store's own texts (its log, progress figures) use kSpanishDecimalSeparator.
char LocaleDecimalSeparator();

// Opens `address` with the desktop's handler for it. Whether the system could open it is
// not looked at: a browser that cannot be started is not reported.
void OpenAddress(const QString& address);
void OpenAddress(std::string_view address);

} // namespace quenvo
