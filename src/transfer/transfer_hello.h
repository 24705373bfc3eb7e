#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velorin {

// The identity each side of a transfer announces.
struct TransferHello {
    QString clientName;
    QString clientVersion;
    QString buildNumber;
    QString friendlyName;
    int settingsVersion = 0;
    int dbVersion = 19;

    // This instance: "Velorin", its version and build, a newly drawn name, the stored settings
    // format and the database schema.
    static TransferHello own();

    // The JSON object with its keys in field order.
    QByteArray toJson() const;
    // The six members as query parameters, integers as decimal texts.
    QList<QPair<QString, QString>> toQuery() const;

    // The four texts must be texts; the two versions integers or decimal texts (a text that is
    // no whole number reads as 1). None when a member is missing or of another type.
    static std::optional<TransferHello> fromMap(const QVariantMap& map);
};

// A build number as a whole number, or none.
std::optional<long long> buildNumberValue(const QString& text);

// Two capitalised common English words without a space: an adjective or a noun, then a noun.
QString randomFriendlyName();

} // namespace velorin
