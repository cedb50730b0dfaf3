#include "common/qt_text.h"

#include <QDesktopServices>
#include <QUrl>

namespace quenvo {

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void OpenAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

void OpenAddress(std::string_view address) {
    OpenAddress(ToQString(address));
}

} // namespace quenvo
