/*
 * Finds the stored song that a playlist entry means. One query loads a section into a list of
 * songs, and two hashes lead from a path or title to positions in that list, so an entry costs
 * lookups instead of a query. An exact path wins; otherwise the title, narrowed by the artist,
 * gives candidates that the folders of the entry's path put in order. matchM3uEntries reads the
 * index first, then moves it to a worker and takes the first candidate for each entry.
 */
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
    SqliteStatement& statement = db.cached(QStringLiteral("SELECT item_id, path, title, artist, album FROM song "
                                                 "WHERE server_id = ? AND section_id = ? "
                                                 "ORDER BY server_id, section_id, item_id"));
    statement.bind({serverId, sectionId});
    while (statement.step()) {
        // a song without a path or title reads as NULL, which matches nothing
        const int at = int(index.m_songs.size());
        const QString artist = statement.columnText(3);
        QStringList artistKeys;
        // A stored "/Alpha/Beta/" gives the keys "alpha" and "beta"; skipping empty parts drops
        // the pieces outside the outer slashes.
        for (const QString& name : artist.split(u'/', Qt::SkipEmptyParts))
            artistKeys << name.toCaseFolded();
        index.m_songs.append(StoredSong{statement.columnText(0), foldAsciiCase(artist), statement.columnText(4).toCaseFolded(),
                                        artistKeys});
        if (const QString path = statement.columnText(1); !path.isEmpty())
            index.m_byPath[path].append(at);
        if (const QString title = statement.columnText(2); !title.isEmpty())
            index.m_byTitle[title].append(at);
    }
    return index;
}

// The album weighs more than the artist, so a matching album folder (2) beats a matching artist
// folder (1), and both together give 3. The artist counts once however many names match. With an
// artist given, find() has already filtered by it, so it would tell the candidates nothing more.
int M3uSongIndex::folderScore(const StoredSong& song, const QStringList& folders, bool artistGiven)
{
    int score = 0;
    if (!song.albumKey.isEmpty() && folders.contains(song.albumKey))
        score += 2;
    if (!artistGiven)
        for (const QString& name : song.artistKeys)
            if (folders.contains(name)) {
                score += 1;
                break;
            }
    return score;
}

QStringList M3uSongIndex::find(const M3uEntry& entry) const
{
    const bool withPath = entry.path && !entry.path->isEmpty();
    QList<int> found;
    if (withPath)
        found = m_byPath.value(*entry.path);
    // The title is tried only when the path found nothing, as with a list written on another
    // machine.
    if (found.isEmpty() && !entry.title.isEmpty()) {
        const QList<int> titled = m_byTitle.value(entry.title);
        const bool artistGiven = entry.artist && !entry.artist->isEmpty();
        if (artistGiven) {
            // The slashes keep a match to whole names: "Alpha/Beta" becomes "/alpha/beta/", which
            // is in "/alpha/beta/gamma/", while "/alph/" is not.
            const QString needle = u'/' + foldAsciiCase(*entry.artist) + u'/';
            for (int at : titled)
                if (m_songs.at(at).foldedArtist.contains(needle))
                    found.append(at);
        } else {
            found = titled;
        }
        // Among songs of one title, the folders of a path from elsewhere tell the album (and artist).
        if (found.size() > 1 && withPath) {
            QStringList folders;
            // Backslashes become slashes so that Windows paths split too:
            // "C:\Music\Alpha\Night\01.flac" leaves the folders "c:", "music", "alpha" and
            // "night".
            const QString path = QString(*entry.path).replace(u'\\', u'/');
            for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts))
                folders << piece.toCaseFolded();
            if (!folders.isEmpty())
                folders.removeLast();   // the file's own name
            QHash<int, int> scores;
            for (int at : std::as_const(found))
                scores.insert(at, folderScore(m_songs.at(at), folders, artistGiven));
            // The sort must be stable to keep the section's order among equal scores: 0, 2, 3, 2
            // becomes 3, 2, 2, 0 with the two 2s in their old order.
            std::stable_sort(found.begin(), found.end(), [&scores](int a, int b) { return scores.value(a) > scores.value(b); });
        }
    }
    QStringList ids;
    ids.reserve(found.size());
    for (int at : std::as_const(found))
        ids.append(m_songs.at(at).itemId);
    return ids;
}

QCoro::Task<M3uSongIndex> readM3uSongIndex(QString serverId, QString sectionId)
{
    auto db = appDatabase();
    // Without a database the index is empty, so every entry comes back unmatched instead of
    // failing.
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
        // 1000 entries report every 20, which makes 50 reports; 30 entries would give a step of 0,
        // and the remainder below would divide by it, hence the 1. The last report can stop short
        // of the total: 1010 entries end at 1000.
        const qsizetype step = std::max<qsizetype>(1, all / kProgressSteps);
        for (qsizetype i = 0; i < all; ++i) {
            const QStringList ids = index.find(entries.at(i));
            // An unmatched entry still takes its place, so that position i of the result belongs
            // to entry i.
            matched.append(ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.first()));
            if (progress && (i + 1) % step == 0)
                QMetaObject::invokeMethod(context, [progress, done = i + 1, all] { progress(done, all); }, Qt::QueuedConnection);
        }
        return matched;
    });
}

} // namespace velorin
