/*
 * Keeps the record of a running import as one JSON file and gives it back after a restart. Saving,
 * reading and removing each work out the path first and then hand the file work to a worker, so
 * the calling thread does not wait for the disk. They share nothing but that file and take no
 * lock, so a caller awaits one before it starts the next. Saving again replaces the earlier
 * record.
 */
#include "app/playlist_files/m3u_import_record.h"

#include "base/app_paths.h"
#include "base/logging.h"
#include "base/worker_task.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace velorin {

QString m3uImportRecordPath()
{
    return QDir(AppPaths::supportFolder()).filePath(QStringLiteral("m3u_import.json"));
}

QCoro::Task<bool> saveM3uImportRecord(M3uImportRecord record)
{
    const QString path = m3uImportRecordPath();
    const QString error = co_await onWorker([record = std::move(record), path]() -> QString {
        const QJsonObject json{{QStringLiteral("serverId"), record.serverId},
                               {QStringLiteral("sectionId"), record.sectionId},
                               {QStringLiteral("playlistName"), record.playlistName},
                               {QStringLiteral("playlistId"), record.playlistId},
                               {QStringLiteral("songsBefore"), double(record.songsBefore)},
                               {QStringLiteral("songIds"), QJsonArray::fromStringList(record.songIds)}};
        const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
        // QSaveFile does not create folders, so without this the open below fails while the
        // support folder does not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        // The bytes go to a temporary file that commit() renames over the old one, so a failure at
        // any of these steps leaves the earlier record as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return file.errorString();
        return {};
    });
    if (!error.isEmpty())
        logError(QStringLiteral("歌单导入记录写入失败：") + error);
    co_return error.isEmpty();
}

QCoro::Task<std::optional<M3uImportRecord>> readM3uImportRecord()
{
    const QString path = m3uImportRecordPath();
    co_return co_await onWorker([path]() -> std::optional<M3uImportRecord> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        const QJsonObject json = document.object();
        // The name decides whether there is a record: broken JSON gives an empty object, whose
        // missing name is no string. Other missing fields read as empty text, 0 or no songs.
        const QJsonValue name = json.value(QLatin1String("playlistName"));
        if (!name.isString())
            return std::nullopt;
        M3uImportRecord record;
        record.serverId = json.value(QLatin1String("serverId")).toString();
        record.sectionId = json.value(QLatin1String("sectionId")).toString();
        record.playlistName = name.toString();
        record.playlistId = json.value(QLatin1String("playlistId")).toString();
        record.songsBefore = qint64(json.value(QLatin1String("songsBefore")).toDouble());
        for (const QJsonValue& id : json.value(QLatin1String("songIds")).toArray())
            record.songIds.append(id.toString());
        return record;
    });
}

QCoro::Task<> removeM3uImportRecord()
{
    const QString path = m3uImportRecordPath();
    co_await onWorker([path] { QFile::remove(path); });
}

} // namespace velorin
