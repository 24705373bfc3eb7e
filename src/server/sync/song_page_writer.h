#pragma once

#include "database/kept_songs.h"
#include "database/song_page_rows.h"
#include "model/song.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// Gathers the song pages of a synchronisation and commits them many pages at a time: one write
// runs on the database thread (which also turns the songs into rows and folders, off the UI
// thread) while the caller fetches the next pages. Every commit holds whole pages with their
// folders, so a stop at any point leaves whole pages.
class SongPageWriter {
public:
    // `syncId`: the synchronisation the rows are tagged with, when given.
    SongPageWriter(int rowsPerCommit, std::optional<QString> syncId);
    ~SongPageWriter();
    SongPageWriter(const SongPageWriter&) = delete;
    SongPageWriter& operator=(const SongPageWriter&) = delete;

    // Queues one page. Once rowsPerCommit songs are gathered (see setWritingWhenIdle) they go to
    // the database, after the previous write has finished; that write's failure is raised here.
    // `positionAfter`: handed to the commit hook once these songs and all before them are
    // committed.
    QCoro::Task<> add(QList<Song> songs, std::optional<int> positionAfter = std::nullopt);
    void setCommitHook(std::function<void(int positionAfter)> hook) { m_committed = std::move(hook); }
    // Each song written is also noted in `kept`.
    void setKeepingSongs(std::shared_ptr<KeptSongs> kept) { m_keptSongs = std::move(kept); }
    // Pages go to the database as soon as no write is running, however few: the database
    // starts with the first page, and only while it is busy do pages gather (up to
    // rowsPerCommit), so the commits grow with the table.
    void setWritingWhenIdle(bool eager) { m_writeWhenIdle = eager; }
    // How the rows meet the stored ones (merged unless told). Staged rows move into the table
    // (moveSongBulkCopyPart) once `rowsPerMove` of them are staged, after the commit that
    // reaches it; never, with 0.
    void setRowWrites(SongRowWrites writes, qint64 rowsPerMove = 0)
    {
        m_rowWrites = writes;
        m_rowsPerMove = rowsPerMove;
    }
    // Commits what is gathered and awaits every write. Must be awaited before the writer goes,
    // also after a failure of add.
    QCoro::Task<> finish();

private:
    QCoro::Task<> startWrite();

    int m_rowsPerCommit;
    std::optional<QString> m_syncId;
    // Whole pages as they came, so gathering them moves no song.
    QList<QList<Song>> m_pending;
    qsizetype m_pendingSongs = 0;
    // The folder id of every directory seen, so a song of a known directory costs a look-up.
    // Used by one write at a time, on the database thread.
    std::shared_ptr<QHash<QString, QString>> m_folderOfDirectory = std::make_shared<QHash<QString, QString>>();
    std::optional<QCoro::Task<>> m_writing;
    std::function<void(int)> m_committed;
    std::optional<int> m_pendingPosition;
    std::optional<int> m_writingPosition;
    std::shared_ptr<KeptSongs> m_keptSongs;
    bool m_writeWhenIdle = false;
    SongRowWrites m_rowWrites = SongRowWrites::merged;
    qint64 m_rowsPerMove = 0;
    // Rows staged since the last move; used by one write at a time.
    std::shared_ptr<qint64> m_staged = std::make_shared<qint64>(0);
    bool m_failed = false;
};

// What the slot holds, awaited, leaving the slot empty.
template <class T>
QCoro::Task<T> takeTask(std::optional<QCoro::Task<T>>& slot)
{
    QCoro::Task<T> task = std::move(*slot);
    slot.reset();
    co_return co_await std::move(task);
}

// Awaits what the slot holds, if anything, dropping its result or failure: a request no longer
// wanted must still end before what it refers to goes.
template <class T>
QCoro::Task<> drainTask(std::optional<QCoro::Task<T>>& slot)
{
    if (!slot)
        co_return;
    QCoro::Task<T> task = std::move(*slot);
    slot.reset();
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace velorin
