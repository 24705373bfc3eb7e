/*
 * Reads and writes the last known server status, with the scan state nested as an object of its
 * own. Absent optional values are written as null, so the keys are always present. The Plex record
 * stays out of both directions and is empty after a read.
 */
#include "server/config/music_server_info.h"

#include "model/date_helpers.h"
#include "settings/settings_fields.h"

namespace velorin {

ScanStatus ScanStatus::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    ScanStatus s;
    s.scanning = requiredBoolean(j, "scanning");
    // Kept optional so that an unknown song count stays distinct from a count of zero.
    s.count = optionalInteger(j, "count");
    s.folderCount = requiredInteger(j, "folderCount");
    const QJsonValue last = j.value("lastScan");
    if (last.isString()) {
        s.lastScan = parseDateTimeOrNull(last.toString());
    } else if (last.isDouble()) {
        const double ms = last.toDouble();
        // Accepts whole milliseconds only: 1500 passes, but 1500.5 becomes 1500 in the cast, no
        // longer matches and leaves lastScan absent.
        if (ms == double(qint64(ms)))
            s.lastScan = QDateTime::fromMSecsSinceEpoch(qint64(ms)).toLocalTime();
    }
    return s;
}

QJsonObject ScanStatus::toJson() const
{
    return {
        {"scanning", scanning},
        {"count", jsonfield::orNull(count)},
        {"folderCount", folderCount},
        {"lastScan", lastScan ? jsonfield::timeValue(*lastScan) : QJsonValue()},
    };
}

MusicServerInfo MusicServerInfo::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    MusicServerInfo info;
    info.status = optionalText(j, "status");
    info.version = optionalText(j, "version");
    info.type = optionalText(j, "type");
    info.serverVersion = optionalText(j, "serverVersion");
    // Without a "scanStatus" object the field stays empty, which differs from a status that says
    // no scan is running.
    if (const auto scan = optionalObject(j, "scanStatus"))
        info.scanStatus = ScanStatus::fromJson(*scan);
    return info;
}

QJsonObject MusicServerInfo::toJson() const
{
    using jsonfield::orNull;
    return {
        {"status", orNull(status)},
        {"version", orNull(version)},
        {"type", orNull(type)},
        {"serverVersion", orNull(serverVersion)},
        {"scanStatus", scanStatus ? QJsonValue(scanStatus->toJson()) : QJsonValue()},
    };
}

} // namespace velorin
