// Takes the addresses that the program hands to the system (web pages, mail links)
// instead of opening them, and records them, while alive.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace quenvo::test {

class AddressRecorder : public QObject {
    Q_OBJECT
  public:
    AddressRecorder() {
        for (const char* scheme : {"https", "http", "mailto"}) {
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
        }
    }
    ~AddressRecorder() override {
        for (const char* scheme : {"https", "http", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        }
    }
    AddressRecorder(const AddressRecorder&) = delete;
    AddressRecorder& operator=(const AddressRecorder&) = delete;

    QStringList opened;

  public slots:
    void open(const QUrl& url) { opened << url.toString(QUrl::FullyEncoded); }
};

} // namespace quenvo::test
