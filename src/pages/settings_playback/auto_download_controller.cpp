/*
 * Lets the user pick which song groups are downloaded automatically and at which quality.
 * Construction starts a coroutine that fetches the playlists; until it finishes, options() lists
 * just the fixed groups, and changed() then brings in the playlist rows. The choices live in the
 * shared transform settings as a list of string keys, which options() compares with its rows and
 * setOption() edits.
 */
#include "auto_download_controller.h"

#include "base/task.h"
#include "database/sql_filters.h"
#include "pages/common/page_helpers.h"
#include "pages/settings/settings_texts.h"
#include "server/data/playlist_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {
namespace {

// The local shared_ptr lives in the coroutine frame and so keeps the server object alive while the
// request is suspended. With no current server the result is an empty list, and the page keeps its
// fixed rows.
QCoro::Task<QList<SongListRow>> loadProgramPlaylists()
{
    std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    if (!server)
        co_return {};
    co_return co_await playlistsExt(server);
}

} // namespace

AutoDownloadController::AutoDownloadController(QObject* parent) : AutoDownloadController(loadProgramPlaylists, parent) {}

AutoDownloadController::AutoDownloadController(LoadPlaylists load, QObject* parent) : QObject(parent)
{
    // `this->` is needed because the parameter `load` hides the method of the same name.
    spawn(this->load(std::move(load)), QStringLiteral("加载自动下载歌单"));
}

// The loader is taken by value so that it stays in the coroutine frame across the suspension; a
// reference to the constructor's parameter would dangle by then.
QCoro::Task<> AutoDownloadController::load(LoadPlaylists load)
{
    // The page may close while the playlists load. The QPointer turns null when the controller is
    // destroyed, and it must be tested after the await before any member is touched.
    QPointer<AutoDownloadController> self(this);
    QList<SongListRow> playlists = co_await load();
    if (!self)
        co_return;
    m_playlists = std::move(playlists);
    emit changed();
}

QVariantMap AutoDownloadController::texts()
{
    return settingsTexts({
        {"title", "Download When Launched", "自动下载"},
        {"playlist", "Playlist", "歌单"},
        {"note", "After the application starts, if it is on a Wi-Fi network, it will automatically download the songs in the playlist.",
         "应用启动后，如果处于 Wi-Fi 网络，则会自动下载歌单内的歌曲。"},
        {"quality", "Download Audio Quality", "下载音质"},
    });
}

// An unset list counts as nothing chosen. The order is favourites, frequently played, then the
// playlists as loaded; an "audioStation" server gets no frequently played row.
QVariantList AutoDownloadController::options() const
{
    const QStringList chosen = GlobalSettings::instance().transform.autoDownloadSongTypes.value_or(QStringList());
    QVariantList rows;
    auto add = [&](const QString& key, const QString& label, const char* icon) {
        rows << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label},
                            {QStringLiteral("icon"), QString::fromLatin1(icon)}, {QStringLiteral("on"), chosen.contains(key)}};
    };
    add(QStringLiteral("starred_music"), settingsText("Favorite Songs", "我喜欢的音乐"), "favorite");
    if (currentServerType() != QLatin1String("audioStation"))
        add(QStringLiteral("frequently_song"), settingsText("Frequently Played", "最常播放"), "equalizer");
    for (const SongListRow& playlist : m_playlists)
        add(QStringLiteral("song_list=") + playlist.itemId, playlist.name, "queue_music");
    return rows;
}

QVariantList AutoDownloadController::qualities() const
{
    QVariantList rows;
    const AudioQuality current = GlobalSettings::instance().transform.autoDownloadAudioQuality;
    for (AudioQuality quality : offeredQualities())
        rows << QVariantMap{{QStringLiteral("label"), qualityLabel(quality)},
                            {QStringLiteral("value"), int(quality)},
                            {QStringLiteral("current"), quality == current}};
    return rows;
}

// Adding skips a key already present, so repeated calls leave no duplicates and one removeOne() is
// enough to turn it off. With "starred_music" stored, switching on "song_list=42" gives both keys
// in that order. Keys that have no row at present stay in the list.
void AutoDownloadController::setOption(const QString& key, bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    QStringList keys = settings.transform.autoDownloadSongTypes.value_or(QStringList());
    if (on && !keys.contains(key))
        keys.append(key);
    else if (!on)
        keys.removeOne(key);
    // Turns an unset list into a set one, even when it ends up empty.
    settings.transform.autoDownloadSongTypes = keys;
    settings.saveTransformSettings();
    emit changed();
}

// Only qualities now on offer are accepted; others return before anything is stored or announced.
void AutoDownloadController::chooseQuality(int quality)
{
    if (!offeredQualities().contains(AudioQuality(quality)))
        return;
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.autoDownloadAudioQuality = AudioQuality(quality);
    emit changed();
    settings.saveTransformSettings();
}

} // namespace velorin
