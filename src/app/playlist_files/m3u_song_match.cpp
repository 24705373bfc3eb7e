#include "app/playlist_files/m3u_song_match.h"

#include "database/schema.h"

namespace velorin {

QString escapeLikePattern(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QCoro::Task<QList<SongRow>> findSongsForM3uEntry(QString serverId, QString sectionId, std::optional<QString> path,
                                                 std::optional<QString> artist, QString title)
{
    QList<SongRow> songs;
    auto db = appDatabase();
    if (!db)
        co_return songs;
    // An absent path or title is NULL and so never matches: a bare-path entry must not find
    // every song without a title.
    const QVariant pathArg = path && !path->isEmpty() ? QVariant(*path) : QVariant();
    const QVariant titleArg = title.isEmpty() ? QVariant() : QVariant(title);
    QString sql = QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("b"))
                + QStringLiteral(" FROM song a LEFT JOIN local_song b ON a._id = b._id"
                                 " WHERE a.server_id = ? AND a.section_id = ? AND ");
    QVariantList args{serverId, sectionId, pathArg};
    if (artist && !artist->isEmpty()) {
        sql += QStringLiteral("(a.path = ? OR (a.artist LIKE ? ESCAPE '\\' AND a.title = ?))");
        args << QStringLiteral("%/") + escapeLikePattern(*artist) + QStringLiteral("/%") << titleArg;
    } else {
        sql += QStringLiteral("(a.path = ? OR a.title = ?)");
        args << titleArg;
    }
    const SqlRows rows = co_await db->rawQuery(sql, args);
    for (const SqlRow& row : rows)
        songs.append(SongRow::fromRow(row));
    co_return songs;
}

} // namespace velorin
