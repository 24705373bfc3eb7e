#include "server/sync/song_page_writer.h"

#include "base/logging.h"
#include "database/song_store.h"

#include <exception>

namespace velorin {

namespace {

// The directory part of a song path, as foldersOfPath reads it.
QString directoryOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

SongPageWriter::SongPageWriter(int rowsPerCommit)
    : m_rowsPerCommit(std::max(1, rowsPerCommit))
{
}

SongPageWriter::~SongPageWriter()
{
    if (m_writing)
        logError(QStringLiteral("A song write was still running when its writer went"));
}

QCoro::Task<> SongPageWriter::add(const QList<Song>& songs, std::optional<QString> syncId)
{
    for (const Song& song : songs) {
        SongRow row = SongRow::fromServer(song, syncId);
        if (row.path && !row.path->isEmpty()) {
            const QString directory = directoryOf(*row.path);
            // Folders belong to a server section; one writer serves one section.
            const auto known = m_folderOfDirectory.constFind(directory);
            if (known != m_folderOfDirectory.constEnd()) {
                row.folderId = *known;
            } else {
                const QList<FolderRow> folders = foldersOfPath(*row.path, row.serverId, row.serverType, row.sectionId);
                if (!folders.isEmpty()) {
                    row.folderId = folders.last().id;
                    m_pending.folders.append(folders);
                }
                m_folderOfDirectory.insert(directory, row.folderId.value_or(QString()));
            }
            if (row.folderId && row.folderId->isEmpty())
                row.folderId.reset();
        }
        m_pending.songs.append(std::move(row));
    }
    if (m_pending.size() >= m_rowsPerCommit)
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
            std::rethrow_exception(error);
        }
    }
    if (m_failed || m_pending.isEmpty()) {
        m_pending = {};
        co_return;
    }
    m_writing = commitSongPageRows(std::exchange(m_pending, {}));
}

QCoro::Task<> SongPageWriter::finish()
{
    co_await startWrite();
    if (m_writing)
        co_await startWrite();
}

} // namespace velorin
