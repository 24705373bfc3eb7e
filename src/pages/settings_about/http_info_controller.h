#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The request viewer: its own copy of the last custom lyric API exchange, taken when it opens
// and on "Refresh". Secret headers were cut when the exchange was recorded.
class HttpInfoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // { key, title, text } per shown section, in the page's order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
public:
    explicit HttpInfoController(QObject* parent = nullptr);

    static QVariantMap texts();
    QVariantList sections() const { return m_sections; }

    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QVariantList m_sections;
};

} // namespace velorin
