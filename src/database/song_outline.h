#pragma once

#include "database/song_row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// What a list of songs shows of each, without the rest of its row: a whole artist read for its
// titles is a few dozen bytes a song, not a full row each.
struct SongOutline {
    QString rowKey;          // column _id
    QString serverType;
    QString serverId;
    QString sectionId;
    QString id;              // the server's item id
    QString title;
    QString album;
    QStringList artists;
    std::optional<QString> coverArtId;
    std::optional<QString> path;

    static SongOutline of(const SongRow& song);
    static QList<SongOutline> of(const QList<SongRow>& songs);

    // Every row of a statement whose columns are, in this order, _id, server_type, server_id,
    // section_id, item_id, title, album, artist, cover_art_id and path; `expectedRows` is room made
    // beforehand.
    static QList<SongOutline> readAll(SqliteStatement& statement, qsizetype expectedRows);
    // The columns readAll takes, of the table under `alias`.
    static QString columns(const QString& alias);
};

} // namespace velorin
