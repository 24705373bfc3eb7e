#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace velorin {

// titleAlpha is derived from the title once, at construction.
class Genre {
public:
    Genre() = default;
    Genre(QString serverType, QString serverId, QString sectionId, QString itemId, QString title,
          qint64 songCount = 0, qint64 albumCount = 0);

    QString serverType;
    QString serverId;
    QString sectionId;
    QString itemId;       // the genre name for kinds without genre ids
    QString title;
    qint64 songCount = 0;
    qint64 albumCount = 0;
    QString titleAlpha;   // pinyinSortKey(title), no digit padding

    // Keys: serverType, serverId, sectionId, itemId, title, songCount, albumCount.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    bool operator==(const Genre& other) const { return itemId == other.itemId; }
};

inline size_t qHash(const Genre& genre, size_t seed = 0) { return qHash(genre.itemId, seed); }

// Orders by titleAlpha, UTF-16 code unit by code unit: negative, zero or positive.
int compareGenres(const Genre& a, const Genre& b);

} // namespace velorin
