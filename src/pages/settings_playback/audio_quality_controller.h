#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The online audio quality page: the Wi-Fi stream quality and the transcode format, stored at once.
class AudioQualityController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // { label, value, current } per offered quality.
    Q_PROPERTY(QVariantList qualities READ qualities NOTIFY changed)
    // { label, value, current, note } per format the current server kind takes.
    Q_PROPERTY(QVariantList formats READ formats NOTIFY changed)
public:
    using QObject::QObject;

    static QVariantMap texts();
    QVariantList qualities() const;
    QVariantList formats() const;

    Q_INVOKABLE void chooseQuality(int quality);
    Q_INVOKABLE void chooseFormat(int format);

signals:
    void changed();
};

// The transcode formats a server kind offers, in the page's order (mp3, opus, aac).
QList<int> transcodeFormatsFor(const QString& serverKind);

} // namespace velorin
