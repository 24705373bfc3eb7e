#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velorin {

struct Artist {
    QString serverType;
    QString serverId;
    QString sectionId;
    QString itemId;
    QString name;
    std::optional<QString> biography;
    qint64 albumCount = 0;
    std::optional<qint64> songCount;
    std::optional<qint64> playCount;
    std::optional<qint64> rating;
    std::optional<double> size;
    std::optional<QString> artistImageUrl;
    QString indexType = QStringLiteral("#");   // "A".."Z" or "#", see artistIndexLetter
    std::optional<QDateTime> playDate;
    std::optional<QDateTime> starred;
    // Filled by some artist-detail calls; not part of the JSON form.
    std::optional<std::vector<Artist>> similarArtists;

    // "Artist{type: <serverType>, serverId: …, itemId: …, name: …}"
    QString toString() const;

    // Keys: serverType, serverId, sectionId, itemId, name, biography, albumCount, songCount,
    // playCount, rating, size, artistImageUrl, indexType, playDate, starred.
    QJsonObject toJson() const;
    // The same map as compact JSON text with the keys in the order above.
    QByteArray toJsonText() const;

    // Artists are equal only to themselves (identity), never by value.
    bool operator==(const Artist& other) const { return this == &other; }
};

// Index letter of the artist list: "A".."Z" from the first character (Chinese by pinyin
// initial), "#" for anything else or an absent/empty name.
QString artistIndexLetter(const std::optional<QString>& name);

} // namespace velorin
