#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The URL viewer page: the address as a QR code and a chip that copies it.
class UrlViewerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString shownUrl READ shownUrl NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    using QObject::QObject;
    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; emit changed(); }
    QString shownUrl() const;
    static QString title();
    Q_INVOKABLE void copy();

signals:
    void changed();

private:
    QString m_url;
};

} // namespace velorin
