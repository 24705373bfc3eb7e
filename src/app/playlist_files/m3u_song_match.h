#pragma once

#include "app/playlist_files/m3u_playlist.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velorin {

class SqliteConnection;

// The stored songs of one server section as m3u entries are matched against them: read once,
// so that a list of any length is matched in one pass.
class M3uSongIndex {
public:
    // The section's songs, in the order of the section's unique index.
    static M3uSongIndex read(SqliteConnection& db, const QString& serverId, const QString& sectionId);

    // The item ids of the songs an entry may name, best first. The songs stored under its exact
    // path come alone. Otherwise the songs of its exact title: with an artist, only those whose
    // stored "/a/b/" artist text holds it as one whole name or a run of neighbouring names
    // (letters A-Z in either case); those whose album, and (without such an artist) whose
    // artist, is a folder of the entry's path come first; ties keep the section's order. An
    // absent or empty path or title never matches.
    QStringList find(const M3uEntry& entry) const;

    qsizetype size() const { return m_songs.size(); }

private:
    struct StoredSong {
        QString itemId;
        QString foldedArtist;        // the stored "/a/b/" text with A-Z folded to a-z
        QString albumKey;            // case-folded, for comparing with folder names
        QStringList artistKeys;      // each name case-folded
    };
    // 2 for the album among the folders, 1 for an artist (when the entry names none itself).
    static int folderScore(const StoredSong& song, const QStringList& folders, bool artistGiven);

    QList<StoredSong> m_songs;
    QHash<QString, QList<int>> m_byPath;
    QHash<QString, QList<int>> m_byTitle;
};

// Matches every entry in one pass beside the UI loop: for each entry the item id of its best
// song, or none. `progress` (done, all) is called on the caller's thread now and then while it runs.
QCoro::Task<QList<std::optional<QString>>> matchM3uEntries(QString serverId, QString sectionId, QList<M3uEntry> entries,
                                                           std::function<void(qsizetype, qsizetype)> progress = {});

// The index of a section, read beside the UI loop.
QCoro::Task<M3uSongIndex> readM3uSongIndex(QString serverId, QString sectionId);

} // namespace velorin
