/*
 * Connects lists built in QML to the shared row rules. lookFor turns two loose maps into a SongRow
 * and a SongTileContext and passes them to describeSongTile; tapResponds adds the user's
 * double-click setting to songTapResponds. Apart from the relayed offline signal the class holds
 * no state: settings, flags and network state are read from their singletons at each call, so a
 * look is a snapshot that QML has to request again after a change.
 */
#include "components/rows/song_tiles.h"

#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "base/network_state.h"
#include "settings/global_settings.h"

#include <QDateTime>

namespace velorin {

namespace {

std::optional<QString> optionalText(const QVariantMap& map, const char* key)
{
    // A missing key and a null value both mean "not known", while an empty string or a 0 is passed
    // on as a real value.
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> optionalNumber(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

} // namespace

SongTiles::SongTiles(QObject* parent)
    : QObject(parent)
{
    // Signal to signal: the application-wide change is passed on so that QML bindings on
    // offlineMode are evaluated again.
    connect(&NetworkState::instance(), &NetworkState::offlineModeChanged, this, &SongTiles::offlineModeChanged);
}

bool SongTiles::offlineMode()
{
    return NetworkState::instance().offlineMode();
}

SongRow SongTiles::songFromMap(const QVariantMap& map)
{
    SongRow row;
    row.rowKey = map.value(QStringLiteral("rowKey")).toString();
    // The default applies only when the key is absent; a key that is present but null becomes an
    // empty string.
    row.serverType = map.value(QStringLiteral("serverType"), QStringLiteral("subsonic")).toString();
    row.serverId = map.value(QStringLiteral("serverId")).toString();
    row.sectionId = map.value(QStringLiteral("sectionId"), QStringLiteral("default")).toString();
    row.id = map.value(QStringLiteral("id")).toString();
    row.title = map.value(QStringLiteral("title")).toString();
    row.album = map.value(QStringLiteral("album")).toString();
    row.artists = map.value(QStringLiteral("artists")).toStringList();
    row.duration = map.value(QStringLiteral("duration")).toLongLong();
    row.size = map.value(QStringLiteral("size")).toLongLong();
    row.suffix = optionalText(map, "suffix");
    row.bitRate = map.value(QStringLiteral("bitRate")).toLongLong();
    row.playCount = map.value(QStringLiteral("playCount")).toLongLong();
    // The map carries only a yes or no, so the present time stands in for the date.
    // describeSongTile checks just whether a date exists; do not read it as the time the song was
    // starred.
    if (map.value(QStringLiteral("starred")).toBool())
        row.starred = QDateTime::currentDateTimeUtc();
    row.track = optionalNumber(map, "track");
    row.discNumber = optionalNumber(map, "discNumber");
    const auto cachedPath = optionalText(map, "cachedFilePath");
    const auto cacheSize = optionalNumber(map, "cacheFileSize");
    const auto cacheSuffix = optionalText(map, "cacheFileSuffix");
    // The local part is set even when the map has no cache fields, so its presence alone does not
    // mean that a file exists; readers have to test the fields inside.
    LocalSongRow local;
    local.id = row.rowKey;
    local.cachedFilePath = cachedPath;
    local.cacheFileSize = cacheSize;
    local.cacheFileSuffix = cacheSuffix;
    row.local = local;
    return row;
}

SongTileContext SongTiles::contextFromMap(const QVariantMap& map)
{
    SongTileContext context;
    context.indexText = map.value(QStringLiteral("indexText")).toString();
    context.isCurrent = map.value(QStringLiteral("isCurrent")).toBool();
    context.isPlaying = map.value(QStringLiteral("isPlaying")).toBool();
    context.selecting = map.value(QStringLiteral("selecting")).toBool();
    // On unless the map turns it off, unlike the other flags read from the map, which are off when
    // absent or, for offline mode, follow the network state.
    context.showStarred = map.value(QStringLiteral("showStarred"), true).toBool();
    context.inAlbum = map.value(QStringLiteral("inAlbum")).toBool();
    context.multiDisc = map.value(QStringLiteral("multiDisc")).toBool();
    context.inLocalList = map.value(QStringLiteral("inLocalList")).toBool();
    context.offlineMode = map.value(QStringLiteral("offlineMode"), offlineMode()).toBool();
    // TV mode and power save come from the application, so keys of those names in the map have no
    // effect.
    context.tvMode = AppFlags::instance().tvMode();
    context.powerSaveMode = GlobalSettings::instance().theme.powerSaveMode;
    return context;
}

SongTileLook SongTiles::lookFor(const QVariantMap& song, const QVariantMap& context, bool selected)
{
    return describeSongTile(songFromMap(song), contextFromMap(context), selected);
}

bool SongTiles::doubleClickToPlay()
{
    return GlobalSettings::instance().personalization.doubleClickToPlay;
}

bool SongTiles::tapResponds(bool doubleTap, bool selecting, bool available, bool onCheckBox)
{
    return songTapResponds(doubleTap, doubleClickToPlay(), selecting, available, onCheckBox);
}

PageInfo folderPageInfo(const QString& folderId, const QString& folderName)
{
    PageInfo info;
    info.type = QStringLiteral("folder");
    info.pageTitle = folderName;
    info.pageSubTitle = QString();
    info.id = folderId;
    info.isSmartPlaylist = false;
    return info;
}

void SongTiles::openFolder(const QString& folderId, const QString& folderName)
{
    // The page description travels as JSON in the last argument, and the route's other parameters
    // stay empty.
    AppRouter::instance().pushNamed(QStringLiteral("songs"), {}, folderPageInfo(folderId, folderName).toJson());
}

} // namespace velorin
