#pragma once

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velorin::test {

// One element of a Plex reply as the fakes build it, written as XML (Plex's default) or as the
// JSON form Plex answers with when the request accepts application/json.
struct PlexElement {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QList<PlexElement> children;

    explicit PlexElement(QString elementName = {}) : name(std::move(elementName)) {}
    PlexElement& set(const QString& key, const QString& value);
    PlexElement& set(const QString& key, qint64 value);
    PlexElement& add(PlexElement child);

    QByteArray toXml() const;
    // {"MediaContainer": {attributes…, "Metadata": [...]}}: children grouped under their JSON key.
    QByteArray toJson() const;
};

// The reply for a request: JSON when it accepts application/json, XML otherwise.
FakeReply plexReply(const RecordedRequest& request, const PlexElement& root, int status = 200);

// The X-Plex- identification headers the program sends, in order, and what the fakes expect.
struct PlexClientIdentity {
    QString clientIdentifier = QStringLiteral("dev123");
    QString product = QStringLiteral("Velorin");
    QString version = QStringLiteral("1.2.0");
    QString device = QStringLiteral("书房电脑");
    QString deviceName = QStringLiteral("shufangdiannao");
    QString platform = QStringLiteral("Windows");
    QString provides = QStringLiteral("player");

    // "" when every header is there with its value; else what is wrong.
    QString mismatch(const RecordedRequest& request) const;
};

} // namespace velorin::test
