#pragma once

#include "database/song_outline.h"
#include "database/song_row.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace velorin {

// What a group's cover shows of its first song: a map is made only for a row in view, so
// tens of thousands of groups are not tens of thousands of maps to build and free.
struct DuplicateCover {
    QString itemId;
    QString coverArtId;
    QString title;
    QString album;
    QString artist;   // the artists joined with "/"
    QString serverId;

    // The CoverImage properties.
    QVariantMap toMap() const;
};

// Songs of one artist whose titles match once brackets, white space and case are ignored.
struct DuplicateGroup {
    QString title;          // the first song's title without its bracketed parts, trimmed
    DuplicateCover cover;   // the first song's
    QStringList songIds;    // the songs' item ids, in the order they were read (best rated first)
};

// The title without its "(…)" / "（…）" parts (the two kinds may mix); square brackets stay.
QString titleWithoutBrackets(const QString& title);
// The grouping key: brackets removed, then every white-space character, then lower case.
QString duplicateTitleKey(const QString& title);
// Groups of two or more songs, largest first; groups of one size keep the order of their key.
QList<DuplicateGroup> groupSongsByNormalizedTitle(const QList<SongRow>& songs);
QList<DuplicateGroup> groupSongsByNormalizedTitle(const QList<SongOutline>& songs);
// The number the group's badge shows: at most 9.
int duplicateBadgeCount(qsizetype songCount);

} // namespace velorin
