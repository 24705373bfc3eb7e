#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The help page: the device-transfer receive page, the maker's guides and the shortcuts.
class HelpController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
    // The receive page exists in this build.
    Q_PROPERTY(bool canSyncData READ canSyncData CONSTANT)
public:
    using QObject::QObject;

    static QVariantMap texts();
    bool tvMode() const;
    bool canSyncData() const;

    Q_INVOKABLE void openSyncData();
    Q_INVOKABLE void openGuide();
    Q_INVOKABLE void openFaq();
    Q_INVOKABLE void openShortcuts();
};

// A maker's page: TV shows its address as a QR code, the desktop opens it in the browser.
void openMakerPage(const QString& path);

} // namespace velorin
