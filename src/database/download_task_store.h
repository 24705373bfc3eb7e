#pragma once

#include "model/enums.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

class SqliteConnection;
class SqliteStatement;

// One row of download_task; also the progress event the runner posts on the app bus.
struct DownloadTask {
    QString id;                // the song's row id, so a song is queued at most once
    QString title;             // the file title (before the number and the suffix)
    AudioQuality quality = AudioQuality::origin;
    QString downloadUrl;       // stored without credentials; the runner rebuilds it
    QString suffix;
    QDateTime createTime;
    qint64 downloadedBytes = 0;
    qint64 totalBytes = 0;     // 0 while the size is not known
    DownloadStatus status = DownloadStatus::pending;
    // Why the task last failed, kept for the next start: the kind's stored name ("" when it did
    // not fail) and what the server or the transfer said.
    QString failureKind;
    QString failureDetail;
    // Not stored: a progress event of a task whose transfer failed on the way and that waits,
    // pending, for its next try.
    bool retryWaiting = false;

    QVariantMap toRow() const;
    static DownloadTask fromRow(const QVariantMap& row);
    bool operator==(const DownloadTask&) const = default;
};

// Every row, by status then creation time.
QCoro::Task<QList<DownloadTask>> allDownloadTasks();
// Up to `limit` pending (or downloading) rows by status then creation time, but those of `skipped`.
QCoro::Task<QList<DownloadTask>> nextDownloadTasks(QStringList skipped, int limit);
QCoro::Task<qint64> countDownloadTasks();
QCoro::Task<> updateDownloadTask(DownloadTask task);
QCoro::Task<int> removeDownloadTask(QString taskId);
// One batch; a song already queued keeps its row. Answers the count handed in.
QCoro::Task<int> insertDownloadTasks(QList<DownloadTask> tasks);

// insertDownloadTasks on the database's thread, inside the caller's transaction: rows are
// written in their order, many to a statement (one statement a row costs more than the row).
class DownloadTaskWriter {
public:
    explicit DownloadTaskWriter(SqliteConnection& connection);
    void write(const DownloadTask& task);
    // Writes the rows still held; call before the transaction commits.
    void flush();

private:
    // Binds `task` as the `row`-th row of a statement of rows of nine columns.
    void bindRow(SqliteStatement& statement, int row, const DownloadTask& task);

    SqliteConnection& m_connection;
    QList<DownloadTask> m_held;
    std::optional<QDateTime> m_lastTime;
    qint64 m_lastMs = 0;
};
// The tasks whose song belongs to the server's section.
QCoro::Task<int> deleteDownloadTasksOfSection(QString serverId, QString sectionId);
// The tasks of these ids, whichever server their songs belong to.
QCoro::Task<int> deleteDownloadTasks(QStringList taskIds);

} // namespace velorin
