#include "server/sync/song_page_writer.h"

#include "base/logging.h"
#include "database/row_deletes.h"
#include "database/schema.h"
#include "database/song_page_rows.h"
#include "database/song_store.h"
#include "model/text_bounds.h"
#include "server/data/list_indexes.h"

#include <algorithm>
#include <exception>

namespace velorin {

namespace {

// The directory part of a song path, as foldersOfPath reads it ("/" kept apart from none).
QString directoryOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The rows of the songs, with the folders of the directories not seen before. One writer
// serves one server section, so a directory names the same folders every time. The songs
// move into their rows.
SongPageRows rowsOf(QList<QList<Song>>&& pages, qsizetype count, const std::optional<QString>& syncId,
                    QHash<QString, QString>& folderOfDirectory)
{
    SongPageRows rows;
    rows.songs.reserve(count);
    for (QList<Song>& songs : pages) {
        for (Song& song : songs) {
            boundRecordTexts(song);
            SongRow row(std::move(song), QString(), syncId);
            if (row.path && !row.path->isEmpty()) {
                const QString directory = directoryOf(*row.path);
                const auto known = folderOfDirectory.constFind(directory);
                if (known != folderOfDirectory.constEnd()) {
                    row.folderId = *known;
                } else {
                    const QList<FolderRow> folders = foldersOfPath(*row.path, row.serverId, row.serverType, row.sectionId);
                    if (!folders.isEmpty()) {
                        row.folderId = folders.last().id;
                        rows.folders.append(folders);
                    }
                    folderOfDirectory.insert(directory, row.folderId.value_or(QString()));
                }
                if (row.folderId && row.folderId->isEmpty())
                    row.folderId.reset();
            }
            rows.songs.append(std::move(row));
        }
    }
    return rows;
}

} // namespace

SongPageWriter::SongPageWriter(int rowsPerCommit, std::optional<QString> syncId)
    : m_rowsPerCommit(std::max(1, rowsPerCommit))
    , m_syncId(std::move(syncId))
{
}

SongPageWriter::~SongPageWriter()
{
    if (m_writing)
        logError(QStringLiteral("A song write was still running when its writer went"));
}

QCoro::Task<> SongPageWriter::add(QList<Song> songs, std::optional<int> positionAfter)
{
    m_pendingSongs += songs.size();
    if (!songs.isEmpty())
        m_pending.append(std::move(songs));
    if (positionAfter)
        m_pendingPosition = positionAfter;
    if (m_pendingSongs >= m_rowsPerCommit || (m_writeWhenIdle && (!m_writing || m_writing->isReady())))
        co_await startWrite();
}

QCoro::Task<> SongPageWriter::startWrite()
{
    if (m_writing) {
        std::exception_ptr error;
        try {
            co_await takeTask(m_writing);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // What follows a failed write would leave a gap in the pages: none of it is written.
            m_failed = true;
            m_pending = {};
            m_pendingSongs = 0;
            std::rethrow_exception(error);
        }
        if (const std::optional<int> position = std::exchange(m_writingPosition, std::nullopt); position && m_committed)
            m_committed(*position);
    }
    if (m_failed || (m_pending.isEmpty() && !m_pendingPosition)) {
        m_pending = {};
        m_pendingSongs = 0;
        co_return;
    }
    m_writingPosition = std::exchange(m_pendingPosition, std::nullopt);
    m_writing = requireAppDatabase()->run<void>(
        [pages = std::exchange(m_pending, {}), count = std::exchange(m_pendingSongs, 0), syncId = m_syncId,
         folders = m_folderOfDirectory, kept = m_keptSongs, writes = m_rowWrites, rowsPerMove = m_rowsPerMove,
         staged = m_staged](SqliteConnection& connection) mutable {
            SongPageRows rows = rowsOf(std::move(pages), count, syncId, *folders);
            pages = {};
            // In key order, the order of the table's key index: a commit's rows meet its pages in
            // one sweep instead of at random. A song listed twice keeps its later place.
            if (writes == SongRowWrites::merged)
                std::stable_sort(rows.songs.begin(), rows.songs.end(),
                                 [](const SongRow& a, const SongRow& b) { return a.rowKey < b.rowKey; });
            SqliteTransaction transaction(connection);
            writeSongPageRows(connection, rows, writes);
            if (kept)
                kept->keep(rows.songs);
            transaction.commit();
            if (writes != SongRowWrites::staged || rowsPerMove <= 0)
                return;
            *staged += rows.songs.size();
            if (*staged >= rowsPerMove) {
                moveSongBulkCopyPart(connection);
                *staged = 0;
            }
        });
}

QCoro::Task<> SongPageWriter::finish()
{
    co_await startWrite();
    if (m_writing)
        co_await startWrite();
}

} // namespace velorin
