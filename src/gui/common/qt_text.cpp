/*
 * Thin bridges between the core's UTF-8 strings and Qt: text conversion, the locale's decimal
 * separator, and handing addresses to the desktop.
 */
#include "common/qt_text.h"

#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

namespace quenvo {

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

char LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // A separator longer than one unit or beyond ASCII cannot fit in one char, so a point stands
    // in.
    if (point.size() == 1 && point.at(0).unicode() < 0x80) {
        return static_cast<char>(point.at(0).unicode());
    }
    return '.';
}

void OpenAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

void OpenAddress(std::string_view address) {
    OpenAddress(ToQString(address));
}

} // namespace quenvo
