#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// What a running import still has to do, kept in the profile while it adds songs so that a
// program ended half-way can finish it at the next start. Without a playlist id the import
// was ended before its playlist was made.
struct M3uImportRecord {
    QString serverId;
    QString sectionId;
    QString playlistName;
    QString playlistId;
    qint64 songsBefore = 0;   // the playlist's length when the import began
    QStringList songIds;      // every song the import adds, in order

    bool operator==(const M3uImportRecord&) const = default;
};

// "m3u_import.json" in the application-support folder. The ids of a long list would weigh
// down the preference file, which is written whole at every change of a setting.
QString m3uImportRecordPath();

// Written whole (a file cut short is never read as a record) beside the UI loop; false when
// it could not be written.
QCoro::Task<bool> saveM3uImportRecord(M3uImportRecord record);
// None when no import was left running (or its record cannot be read).
QCoro::Task<std::optional<M3uImportRecord>> readM3uImportRecord();
QCoro::Task<> removeM3uImportRecord();

} // namespace velorin
