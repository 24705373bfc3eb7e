#include "app/playlist_files/m3u_song_match.h"

#include "base/worker_task.h"
#include "database/schema.h"
#include "database/sqlite_connection.h"

#include <QObject>

#include <algorithm>
#include <memory>

namespace velorin {

namespace {

// SQLite's LIKE folds the letters A-Z and nothing else; so does this.
QString foldAsciiCase(QString text)
{
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

// Progress goes out about this often over a whole list.
constexpr int kProgressSteps = 50;

} // namespace

M3uSongIndex M3uSongIndex::read(SqliteConnection& db, const QString& serverId, const QString& sectionId)
{
    M3uSongIndex index;
    SqliteStatement& statement = db.cached(QStringLiteral("SELECT item_id, path, title, artist FROM song "
                                                 "WHERE server_id = ? AND section_id = ? "
                                                 "ORDER BY server_id, section_id, item_id"));
    statement.bind({serverId, sectionId});
    while (statement.step()) {
        // a song without a path or title reads as NULL, which matches nothing
        const int at = int(index.m_songs.size());
        index.m_songs.append(StoredSong{statement.columnText(0), foldAsciiCase(statement.columnText(3))});
        if (const QString path = statement.columnText(1); !path.isEmpty())
            index.m_byPath[path].append(at);
        if (const QString title = statement.columnText(2); !title.isEmpty())
            index.m_byTitle[title].append(at);
    }
    return index;
}

QStringList M3uSongIndex::find(const M3uEntry& entry) const
{
    QList<int> found;
    if (entry.path && !entry.path->isEmpty())
        found = m_byPath.value(*entry.path);
    if (!entry.title.isEmpty()) {
        const QList<int> titled = m_byTitle.value(entry.title);
        if (entry.artist && !entry.artist->isEmpty()) {
            const QString needle = u'/' + foldAsciiCase(*entry.artist) + u'/';
            for (int at : titled)
                if (m_songs.at(at).foldedArtist.contains(needle))
                    found.append(at);
        } else {
            found += titled;
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    QStringList ids;
    ids.reserve(found.size());
    for (int at : std::as_const(found))
        ids.append(m_songs.at(at).itemId);
    return ids;
}

QCoro::Task<M3uSongIndex> readM3uSongIndex(QString serverId, QString sectionId)
{
    auto db = appDatabase();
    if (!db)
        co_return M3uSongIndex{};
    co_return co_await db->readBeside<M3uSongIndex>(
        [serverId, sectionId](SqliteConnection& connection) { return M3uSongIndex::read(connection, serverId, sectionId); });
}

QCoro::Task<QList<std::optional<QString>>> matchM3uEntries(QString serverId, QString sectionId, QList<M3uEntry> entries,
                                                           std::function<void(qsizetype, qsizetype)> progress)
{
    M3uSongIndex index = co_await readM3uSongIndex(serverId, sectionId);
    // Receives the progress on this thread; going with the frame, it drops what did not arrive.
    auto receiver = std::make_unique<QObject>();
    QObject* context = receiver.get();
    co_return co_await onWorker([index = std::move(index), entries = std::move(entries), context, progress] {
        QList<std::optional<QString>> matched;
        matched.reserve(entries.size());
        const qsizetype all = entries.size();
        const qsizetype step = std::max<qsizetype>(1, all / kProgressSteps);
        for (qsizetype i = 0; i < all; ++i) {
            const QStringList ids = index.find(entries.at(i));
            matched.append(ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.first()));
            if (progress && (i + 1) % step == 0)
                QMetaObject::invokeMethod(context, [progress, done = i + 1, all] { progress(done, all); }, Qt::QueuedConnection);
        }
        return matched;
    });
}

} // namespace velorin
