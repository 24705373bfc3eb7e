/*
 * Loads one song's details from the current server, turns them into rows for the page and runs the
 * actions behind those rows. setSongId() has to come before start(); loadSongInfo() then fetches
 * the song, looks for a missing lyric and leaves the result in m_song, which sections(),
 * commands() and chooseEntry() read. Server, storage, toasts and navigation are reached through
 * the functions held in m_env. The coroutines keep a QPointer to the controller and check it after
 * a wait before touching m_song, because the page may have closed meanwhile.
 */
#include "pages/song_info/song_info_controller.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/flags/app_flags.h"
#include "app/covers/resolve_cover.h"
#include "app/links/open_link.h"
#include "app/router/app_router.h"
#include "base/app_events.h"
#include "base/formatters.h"
#include "base/network_state.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "database/local_song_store.h"
#include "lyrics/date_time_format.h"
#include "lyrics/lyric_search.h"
#include "model/app_localizations.h"
#include "pages/now_playing/lyric_offset_adjuster.h"
#include "pages/song_info/song_info_texts.h"
#include "player/page_info.h"
#include "player/queue/library_item_changed_event.h"
#include "server/data/song_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {
namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

// The key ties a row to its action: chooseEntry() branches on it, and keys without a branch there
// do nothing. The two flags are only passed on to the page.
QVariantMap entry(const char* key, const QString& title, const QString& value, bool navigates = false, bool enabled = true)
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("title"), title},
            {QStringLiteral("value"), value}, {QStringLiteral("navigates"), navigates}, {QStringLiteral("enabled"), enabled}};
}

QVariantMap section(const QString& title, const QVariantList& entries)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("entries"), entries}};
}

// Zero counts as absent, like an unset value: a year of 0 gives the fallback, 1999 gives "1999".
QString orFallback(const std::optional<qint64>& value, const QString& fallback)
{
    return value && *value != 0 ? QString::number(*value) : fallback;
}

QString orFallback(const std::optional<QString>& value, const QString& fallback)
{
    return value && !value->isEmpty() ? *value : fallback;
}

// A date that is set but invalid also yields the fallback.
QString orFallback(const std::optional<QDateTime>& value, const QString& fallback)
{
    return value && value->isValid() ? formatDateTime(*value) : fallback;
}

// Without album artists the track's artists stand in; two names are joined as "A/B".
QString albumArtistsOf(const SongRow& song)
{
    return song.albumArtists.isEmpty() ? song.artists.join(u'/') : song.albumArtists.join(u'/');
}

} // namespace

// Binds each hook to the running program. The lambdas look up the server, settings and layout mode
// when called, so a later change of server is seen without rebuilding the environment.
SongInfoEnvironment SongInfoEnvironment::programDefaults()
{
    SongInfoEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    env.songDetail = [](std::shared_ptr<MusicService> server, QString itemId) {
        return songDetailExt(std::move(server), std::move(itemId));
    };
    env.searchLyrics = [](SongRow song) -> QCoro::Task<QList<LyricsInfo>> {
        // The velorin:: prefix is needed: inside this member function the plain name would find
        // the struct's own searchLyrics field. The same holds for saveLocalSong and openLink
        // below. Only the second part of the answer, the list of candidates, is passed on.
        const LyricSearchResult answer = co_await velorin::searchLyrics(std::move(song));
        co_return answer.second;
    };
    env.saveLocalSong = [](LocalSongRow row) -> QCoro::Task<> { co_await velorin::saveLocalSong(std::move(row)); };
    env.networkUsable = [] { return isNetworkUsable(); };
    env.loadingOverlay = [](bool shown) { shown ? showLoading() : hideLoading(); };
    env.showError = [](const QString& text) { showErrorToast(text); };
    env.refreshCover = [](CoverRequest request) -> QCoro::Task<> { co_await resolveCover(std::move(request), true); };
    env.customApi = [] { return GlobalSettings::instance().customApi; };
    env.copy = copyToClipboard;
    env.openArtist = [](const QString& itemId) { spawn(openArtistPage(itemId), QStringLiteral("打开歌手页")); };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.openLink = [](const QString& address) { velorin::openLink(address); };
    env.tvLayout = [] { return AppFlags::instance().tvMode(); };
    env.bus = &appEventBus();
    return env;
}

// Built on first use and returned as a mutable reference. Each controller copies it when
// constructed, so replacing a hook here affects only controllers created afterwards.
SongInfoEnvironment& songInfoEnvironment()
{
    static SongInfoEnvironment env = SongInfoEnvironment::programDefaults();
    return env;
}

SongInfoController::SongInfoController(QObject* parent) : SongInfoController(songInfoEnvironment(), parent) {}

SongInfoController::SongInfoController(SongInfoEnvironment env, QObject* parent) : QObject(parent), m_env(std::move(env)) {}

QVariantMap SongInfoController::texts()
{
    return {{QStringLiteral("title"), pick("Song Details", "歌曲详情")},
            {QStringLiteral("refresh"), pick("Refresh", "刷新")},
            {QStringLiteral("info"), pick("Info", "信息")}};
}

// Only records the id; loading is left to start() or refresh().
void SongInfoController::setSongId(const QString& id)
{
    if (id == m_songId)
        return;
    m_songId = id;
    emit songIdChanged();
}

// The single place that sets m_song, so songChanged() follows every replacement, including one
// that empties it.
void SongInfoController::setSongInfoSong(std::optional<SongRow> song)
{
    m_song = std::move(song);
    emit songChanged();
}

std::optional<MusicServerType> SongInfoController::serverKind() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    return server ? std::optional(server->kind()) : std::nullopt;
}

// A saved lyric takes priority over the song's own. It wins even when it is set but empty, and the
// result is then empty too.
QString SongInfoController::shownLyric() const
{
    if (!m_song)
        return {};
    if (m_song->local && m_song->local->savedLyrics)
        return *m_song->local->savedLyrics;
    return m_song->lyric.value_or(QString());
}

// Before a song is loaded an empty row takes its place, so the page has its full list with
// fallback texts from the start. The album artist row is enabled only once a song is there.
QVariantList SongInfoController::sections() const
{
    const SongRow empty;
    const SongRow& s = m_song ? *m_song : empty;
    const bool loaded = m_song.has_value();
    const QString unknown = pick("Unknown", "未知");
    const QString noData = pick("No Data", "无数据");

    QVariantList basic{
        entry("title", pick("Title", "标题"), s.title),
        entry("album", pick("Album", "专辑"), s.album, true),
        entry("albumArtist", pick("Album Artist", "专辑艺术家"), loaded ? albumArtistsOf(s) : QString(), false, loaded),
        entry("artist", pick("Artist", "歌手"), s.artists.join(u'/')),
        entry("lyrics", pick("Lyrics", "歌词"), shownLyric().isEmpty() ? noData : pick("View Lyrics", "查看歌词"), !shownLyric().isEmpty()),
        entry("year", pick("Year", "年代"), orFallback(s.year, unknown)),
        entry("discNumber", pick("Disc Number", "碟号"), orFallback(s.discNumber, noData)),
        entry("trackNumber", pick("Track Number", "音轨号"), orFallback(s.track, noData)),
    };
    QVariantList extended{entry("path", pick("File Path", "文件路径"), orFallback(s.path, unknown))};
    // This row exists only for a song with a cached file, so the number and positions of the rows
    // after it vary; find rows by key, not by index.
    if (s.local && s.local->cachedFilePath && !s.local->cachedFilePath->isEmpty())
        extended << entry("downloadLocation", pick("Download Location", "下载位置"), *s.local->cachedFilePath);
    extended << entry("size", pick("File Size", "文件大小"), formatFileSize(s.size, 2))
             << entry("suffix", pick("File Format", "文件格式"), orFallback(s.suffix, unknown))
             << entry("duration", pick("Duration", "时长"), formatMinutesSeconds(s.duration))
             << entry("bitRate", pick("Bit Rate", "比特率"), QString::number(s.bitRate) + QStringLiteral(" kbps"))
             << entry("playCount", pick("Play Count", "播放次数"), QString::number(s.playCount))
             << entry("lastPlayTime", pick("Last Played Time", "上次播放时间"), orFallback(s.lastPlayTime, unknown))
             << entry("createTime", pick("Creation Time", "创建时间"), orFallback(s.createTime, unknown));

    QVariantList out{section(pick("Basic", "基础"), basic), section(pick("Extended", "扩展"), extended)};
    const std::optional<MusicServerType> kind = serverKind();
    // The gain section appears only for these three server kinds; with another kind or no server
    // the list ends after two sections.
    if (kind && (*kind == MusicServerType::navidrome || *kind == MusicServerType::audioStation || *kind == MusicServerType::plex)) {
        out << section(pick("Replay Gain", "回放增益"),
                       {entry("albumGain", pick("Album Replay Gain", "专辑回放增益"), formatGainValue(s.albumGain) + QStringLiteral(" db")),
                        entry("albumPeak", pick("Album Peak Amplitude", "专辑峰值振幅"), formatGainValue(s.albumPeak)),
                        entry("trackGain", pick("Track Replay Gain", "音轨回放增益"), formatGainValue(s.trackGain) + QStringLiteral(" db")),
                        entry("trackPeak", pick("Track Peak Amplitude", "音轨峰值振幅"), formatGainValue(s.trackPeak))});
    }
    return out;
}

QVariantList SongInfoController::commands() const
{
    if (m_env.tvLayout && m_env.tvLayout())
        return {};
    const QVariantMap t = texts();
    // The label is looked up in texts() under the command's key, so a new command needs an entry
    // of the same name there or its label stays empty.
    auto command = [&t](const char* key, const char* icon) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("label"), t.value(QString::fromLatin1(key))}};
    };
    QVariantList out{command("refresh", "refresh")};
    if (hasCustomSongPage())
        out.append(command("info", "info"));
    return out;
}

void SongInfoController::runCommand(const QString& key)
{
    if (key == QLatin1String("refresh"))
        refresh();
    else if (key == QLatin1String("info"))
        openCustomSongPage();
}

// Needs both a configured address and a loaded song with a non-empty path, so the info command can
// appear once loading ends.
bool SongInfoController::hasCustomSongPage() const
{
    const CustomApiSettings settings = m_env.customApi ? m_env.customApi() : CustomApiSettings{};
    return !settings.songDetailUrl.value_or(QString()).isEmpty() && m_song && m_song->path && !m_song->path->isEmpty();
}

// The check above also guarantees that m_song is set before its path is read.
QString SongInfoController::customSongPageAddress() const
{
    if (!hasCustomSongPage())
        return {};
    return customSongPageLink(m_env.customApi(), m_song->path.value_or(QString()));
}

// Runs once per controller. The flag is set before loading, so a call made while the id is still
// empty uses up the single start, and the song then has to come through refresh().
void SongInfoController::start()
{
    if (m_started)
        return;
    m_started = true;
    spawn(loadSongInfo(), QStringLiteral("加载歌曲详情"));
}

// Publishes the song up to twice: at once when its lyric is missing, then again after the search.
// With no server, or a server that finds nothing, m_song ends up empty.
QCoro::Task<> SongInfoController::loadSongInfo()
{
    if (m_songId.isEmpty())
        co_return;
    QPointer<SongInfoController> self(this);
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    std::optional<SongRow> song;
    if (server && m_env.songDetail)
        song = co_await m_env.songDetail(server, m_songId);
    if (!self)
        co_return;
    // Only the song's own lyric is tested, so the search runs even if a saved lyric exists, and a
    // non-empty first candidate replaces the saved one.
    if (song && song->lyric.value_or(QString()).isEmpty() && m_env.searchLyrics) {
        // Shown before the search so the page need not wait for it. A copy is passed because the
        // song is still being completed below.
        setSongInfoSong(song);
        QList<LyricsInfo> candidates;
        try {
            candidates = co_await m_env.searchLyrics(*song);
        } catch (...) {
            // the page shows the song without a lyric
        }
        if (!self)
            co_return;
        if (!candidates.isEmpty() && !candidates.first().lyric.isEmpty()) {
            // A song without a local row gets a new one under its rowKey, so that the lyric can be
            // stored and found by shownLyric().
            if (!song->local) {
                LocalSongRow local;
                local.id = song->rowKey;
                song->local = local;
            }
            song->local->savedLyrics = candidates.first().lyric;
            if (m_env.saveLocalSong)
                co_await m_env.saveLocalSong(*song->local);
            if (!self)
                co_return;
        }
    }
    setSongInfoSong(std::move(song));
}

// Checks that the server still knows the song, reloads it, renews its album cover and finally
// announces the new data. When the server or the network is unavailable the check is skipped and
// loadSongInfo() runs directly.
QCoro::Task<> SongInfoController::refreshSongInfo()
{
    if (m_songId.isEmpty())
        co_return;
    QPointer<SongInfoController> self(this);
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // An absent networkUsable hook counts as a usable network.
    if (server && m_env.songDetail && (!m_env.networkUsable || m_env.networkUsable())) {
        if (m_env.loadingOverlay)
            m_env.loadingOverlay(true);
        // Used only to learn whether the song was found; loadSongInfo() requests the details
        // again. An exception leaves it empty and so counts as not found.
        std::optional<SongRow> fresh;
        try {
            fresh = co_await m_env.songDetail(server, m_songId);
        } catch (...) {
        }
        if (m_env.loadingOverlay)
            m_env.loadingOverlay(false);
        if (!self)
            co_return;
        // Leaves before the reload, so the song already on the page stays as it is.
        if (!fresh) {
            if (m_env.showError)
                m_env.showError(pick("Not Found", "查询失败"));
            co_return;
        }
    }
    co_await loadSongInfo();
    // The reload may have emptied m_song, in which case there is no cover to renew and nothing to
    // announce.
    if (!self || !m_song)
        co_return;
    CoverRequest cover;
    cover.type = CoverType::album;
    cover.id = m_song->albumId;
    cover.coverArtId = m_song->coverArtId.value_or(QString());
    // The album name serves as the title too, since the cover requested is the album's, not the
    // track's.
    cover.title = m_song->album;
    cover.album = m_song->album;
    cover.artist = albumArtistsOf(*m_song);
    if (m_env.refreshCover)
        co_await m_env.refreshCover(cover);
    if (!self || !m_song)
        co_return;
    // Fired after the cover has been renewed, so listeners that redraw the song on this event come
    // after that step. The event carries its own copy of the row.
    if (m_env.bus) {
        LibraryItemChangedEvent event;
        event.song = *m_song;
        m_env.bus->fire(std::move(event));
    }
}

void SongInfoController::refresh()
{
    spawn(refreshSongInfo(), QStringLiteral("刷新歌曲详情"));
}

void SongInfoController::openCustomSongPage()
{
    const QString address = customSongPageAddress();
    if (!address.isEmpty() && m_env.openLink)
        m_env.openLink(address);
}

// Handles the row keys made in sections(). Nothing happens until a song is loaded, though the rows
// are already listed by then.
void SongInfoController::chooseEntry(const QString& key)
{
    if (!m_song)
        return;
    if (key == QLatin1String("title")) {
        if (m_env.copy)
            m_env.copy(m_song->title);
    } else if (key == QLatin1String("album")) {
        openAlbumOfSong();
    } else if (key == QLatin1String("albumArtist")) {
        if (m_env.openArtist)
            m_env.openArtist(m_song->id);
    } else if (key == QLatin1String("lyrics")) {
        openLyricsInfo();
    }
}

// Uses the same lyric test as the lyrics row, so a row reading "No Data" opens nothing. Only the
// song's id is handed over, not the text.
void SongInfoController::openLyricsInfo()
{
    if (!m_song || shownLyric().isEmpty() || !m_env.push)
        return;
    m_env.push(AppRouter::locationOf(QStringLiteral("/lyrics_info"), {{QStringLiteral("id"), m_song->id}}));
}

void SongInfoController::openAlbumOfSong()
{
    if (!m_song || !m_env.push)
        return;
    PageInfo info;
    info.type = QStringLiteral("album");
    info.pageTitle = m_song->album;
    // A missing or zero year is written as 1970, giving "year: 1970". The optional is dereferenced
    // only after value_or(0) has shown that it holds a non-zero number.
    info.pageSubTitle = pick("year: ", "年代: ") + QString::number(m_song->year.value_or(0) != 0 ? *m_song->year : 1970);
    info.id = m_song->albumId;
    info.isSmartPlaylist = false;
    m_env.push(AppRouter::locationOf(QStringLiteral("/songs"), info.toJson()));
}

} // namespace velorin
