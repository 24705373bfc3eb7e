#include "database/song_page_rows.h"

#include "database/batch.h"
#include "database/row_values.h"
#include "database/staged_song_copy.h"

#include <QScopeGuard>
#include <QStringConverter>
#include <QStringList>

#include <vector>

namespace velorin {

const QStringList& songRowColumns()
{
    static const QStringList columns = QStringLiteral(
        "_id server_type server_id section_id item_id title album artist album_artist disc_number disc_subtitle track "
        "year cover_art_id size content_type suffix starred duration bit_rate path play_count create_time album_id "
        "artist_id album_artist_id type last_play_time lyric rating title_alpha artist_alpha album_alpha sync_id "
        "album_peak track_peak album_gain track_gain folder_id media_source_id")
                                           .split(QLatin1Char(' '));
    return columns;
}

const QStringList& folderRowColumns()
{
    static const QStringList columns =
        QStringLiteral("_id server_id server_type section_id folder_name folder_name_alpha folder_path parent_id").split(QLatin1Char(' '));
    return columns;
}

namespace {

// A row already stored as it comes is left alone: a re-sync and the playlist entries of songs
// held write only the rows that changed, and an unchanged row dirties no page of the table or
// of its indexes. A conflict on the other unique key still replaces the row.
const QString& insertSongSql()
{
    static const QString text = [] {
        QStringList sets;
        QStringList differs;
        for (const QString& column : songRowColumns()) {
            if (column == QLatin1String("_id"))
                continue;
            sets << column + QStringLiteral(" = excluded.") + column;
            differs << QStringLiteral("song.") + column + QStringLiteral(" IS NOT excluded.") + column;
        }
        return QStringLiteral("INSERT OR REPLACE INTO song (") + songRowColumns().join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (") + sql::placeholders(songRowColumns().size()) + QStringLiteral(") ON CONFLICT(_id) DO UPDATE SET ")
            + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + differs.join(QStringLiteral(" OR "));
    }();
    return text;
}

// A row of a first copy: appended to its stage, as it comes.
const QString& stageSongSql()
{
    static const QString text = QStringLiteral("INSERT INTO ") + kStagedSongTable + QStringLiteral(" (")
        + songRowColumns().join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
        + sql::placeholders(songRowColumns().size()) + QLatin1Char(')');
    return text;
}

// Into the folder table as each page comes (a folder stored is kept), or beside the songs of a
// first copy's stage.
QString insertFolderSql(SongRowWrites writes)
{
    return (writes == SongRowWrites::staged ? QStringLiteral("INSERT INTO ") + kStagedFolderTable
                                            : QStringLiteral("INSERT OR IGNORE INTO folder"))
        + QStringLiteral(" (") + folderRowColumns().join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
        + sql::placeholders(folderRowColumns().size()) + QLatin1Char(')');
}

const QString& insertLocalSongSql()
{
    static const QString text = QStringLiteral(
        "INSERT OR REPLACE INTO local_song (_id, cached_file_path, recommend_date, last_queue_order, lyric_offset, "
        "saved_lyrics, last_play_progress) VALUES (?,?,?,?,?,?,?)");
    return text;
}

// Binds parameters in order, each value as the row maps would hold it. The texts of a row are
// made into UTF-8 in one buffer that the statement reads in place: SQLite would otherwise copy
// each UTF-16 text and convert it again. One binder serves every row of a statement.
class Binder {
public:
    explicit Binder(SqliteStatement& statement)
        : m_statement(statement)
    {
    }
    Binder& text(const QString& value)
    {
        const qsizetype offset = m_buffer.size();
        m_buffer.resize(offset + m_encoder.requiredSpace(value.size()));
        char* end = m_encoder.appendToBuffer(m_buffer.data() + offset, value);
        m_buffer.truncate(end - m_buffer.constData());
        return endText(offset);
    }
    Binder& text(const std::optional<QString>& value) { return value ? text(*value) : null(); }
    Binder& integer(qint64 value)
    {
        m_statement.bindInt(++m_index, value);
        return *this;
    }
    Binder& integer(const std::optional<qint64>& value) { return value ? integer(*value) : null(); }
    Binder& real(double value)
    {
        m_statement.bindReal(++m_index, value);
        return *this;
    }
    Binder& date(const std::optional<QDateTime>& value)
    {
        if (!value || !value->isValid())
            return null();
        const qsizetype offset = m_buffer.size();
        appendDateText(m_buffer, *value);
        return endText(offset);
    }
    // As toListText writes it: "/A/B/".
    Binder& list(const QStringList& value)
    {
        const qsizetype offset = m_buffer.size();
        m_buffer += '/';
        for (const QString& item : value) {
            const qsizetype at = m_buffer.size();
            m_buffer.resize(at + m_encoder.requiredSpace(item.size()) + 1);
            char* end = m_encoder.appendToBuffer(m_buffer.data() + at, item);
            *end++ = '/';
            m_buffer.truncate(end - m_buffer.constData());
        }
        if (value.isEmpty())
            m_buffer += '/';
        return endText(offset);
    }
    // The list text, or NULL for an empty list (the optional list columns).
    Binder& listOrNull(const QStringList& value) { return value.isEmpty() ? null() : list(value); }
    Binder& null()
    {
        m_statement.bindNull(++m_index);
        return *this;
    }
    // Binds the texts, once the buffer no longer moves, runs the row and starts the next one.
    void run()
    {
        // The statement must not keep pointing into the buffer, run or not.
        const auto next = qScopeGuard([this] {
            m_statement.clearBindings();
            m_buffer.truncate(0);
            m_texts.clear();
            m_index = 0;
        });
        for (const Text& t : m_texts)
            m_statement.bindUtf8InPlace(t.index, m_buffer.constData() + t.offset, t.size);
        m_statement.run();
    }

private:
    struct Text {
        int index;
        qsizetype offset;
        qsizetype size;
    };

    Binder& endText(qsizetype offset)
    {
        m_texts.push_back(Text{++m_index, offset, m_buffer.size() - offset});
        return *this;
    }

    SqliteStatement& m_statement;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_buffer;
    std::vector<Text> m_texts;
    int m_index = 0;
};

} // namespace

void writeSongPageRows(SqliteConnection& db, const SongPageRows& rows, SongRowWrites writes)
{
    // Each statement in a block of its own: the cache may drop one once the next is asked for.
    {
        static const QString merged = insertFolderSql(SongRowWrites::merged);
        static const QString staged = insertFolderSql(SongRowWrites::staged);
        Binder folder(db.cached(writes == SongRowWrites::staged ? staged : merged));
        for (const FolderRow& f : rows.folders) {
            folder
                .text(f.id)
                .text(f.serverId)
                .text(f.serverType)
                .text(f.sectionId)
                .text(f.folderName)
                .text(f.folderNameAlpha)
                .text(f.folderPath)
                .text(f.parentId)
                .run();
        }
    }
    {
        Binder song(db.cached(writes == SongRowWrites::staged ? stageSongSql() : insertSongSql()));
        for (const SongRow& s : rows.songs) {
            song
                .text(s.rowKey)
                .text(s.serverType)
                .text(s.serverId)
                .text(s.sectionId)
                .text(s.id)
                .text(s.title)
                .text(s.album)
                .list(s.artists)
                .listOrNull(s.albumArtists)
                .integer(s.discNumber)
                .text(s.discSubtitle)
                .integer(s.track)
                .integer(s.year)
                .text(s.coverArtId)
                .integer(s.size)
                .text(s.contentType)
                .text(s.suffix)
                .date(s.starred)
                .integer(s.duration)
                .integer(s.bitRate)
                .text(s.path)
                .integer(s.playCount)
                .date(s.createTime)
                .text(s.albumId)
                .list(s.artistIds)
                .listOrNull(s.albumArtistIds)
                .text(s.type)
                .date(s.lastPlayTime)
                .text(s.lyric)
                .integer(s.rating)
                .text(s.titleAlpha)
                .text(s.artistAlpha)
                .text(s.albumAlpha)
                .text(s.syncId)
                .real(s.albumPeak)
                .real(s.trackPeak)
                .real(s.albumGain)
                .real(s.trackGain)
                .text(s.folderId)
                .text(s.mediaSourceId)
                .run();
        }
    }
    {
        Binder local(db.cached(insertLocalSongSql()));
        for (const SongRow& s : rows.songs) {
            if (!s.local)
                continue;
            const LocalSongRow& l = *s.local;
            local
                .text(l.id)
                .text(l.cachedFilePath)
                .text(l.recommendDate)
                .integer(l.lastQueueOrder)
                .integer(l.lyricOffset)
                .text(l.savedLyrics)
                .integer(l.lastPlayProgress)
                .run();
        }
    }
}

} // namespace velorin
