/*
 * Builds the card rows of the TV home page and carries out what selecting a tile or card does.
 * rebuild() reads the playlists, the HomeModel and the player state through TvHomeEnvironment,
 * stores finished rows as variant maps and emits rowsChanged(). It runs at construction, when the
 * model is replaced and when a watched object or the model emits changed(). Selection goes back to
 * the source lists by index, then either pushes a router location or starts playback. Stored rows
 * and m_albumMode are set together, so a selection treats a card as the kind it was built as.
 */
#include "tv_home_controller.h"

#include "app/models/current_song_model.h"
#include "app/models/playing_state_model.h"
#include "app/models/playlists_model.h"
#include "app/pictures/app_pictures.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "base/relative_time.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "pages/albums/album_navigation.h"
#include "pages/lists/play_list.h"
#include "pages/lists/song_list_controller.h"
#include "pages/lists/whole_list.h"
#include "server/config/server_config.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QUrl>

namespace velorin {
namespace {

QString pick(const char* english, const char* chinese)
{
    return appLocalizations().isChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

QVariantMap card(const QString& title, const QString& subtitle, const QVariantMap& cover)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("cover"), cover}};
}

QVariantMap songCoverRequest(const SongRow& song)
{
    // A missing cover art id becomes an empty string, and several artists are joined with a slash:
    // "A" and "B" give "A/B".
    return {{QStringLiteral("coverType"), QStringLiteral("song")},
            {QStringLiteral("itemId"), song.id},
            {QStringLiteral("coverArtId"), song.coverArtId.value_or(QString())},
            {QStringLiteral("title"), song.title},
            {QStringLiteral("album"), song.album},
            {QStringLiteral("artist"), song.artists.join(u'/')},
            {QStringLiteral("serverId"), song.serverId}};
}

QVariantList albumCards(const QList<AlbumRow>& albums)
{
    QVariantList out;
    out.reserve(albums.size());
    for (const AlbumRow& album : albums)
        out << card(album.title, albumArtistLine(album), albumCoverRequest(album));
    return out;
}

// `playingId`: the item id of the song playing now; empty while the player does not play.
QVariantList songCards(const QList<SongRow>& songs, const QString& playingId)
{
    QVariantList out;
    out.reserve(songs.size());
    for (const SongRow& song : songs) {
        QVariantMap entry = card(song.title, song.artists.join(u'/'), songCoverRequest(song));
        // False only for the card whose id equals playingId. With an empty playingId every card
        // gets true, even one whose own id is empty.
        entry.insert(QStringLiteral("playing"), playingId.isEmpty() || song.id != playingId);
        out << entry;
    }
    return out;
}

PageInfo tilePageInfo(int index, const HomeModel* model)
{
    switch (index) {
    case 0:
        // The model supplies its own page info for this tile; the literal stands in while there is
        // no model.
        return model ? model->dailyRecommendedPageInfo() : PageInfo{QStringLiteral("suggest"), pick("Daily Recommended", "每日推荐"), {}, {}, false};
    case 1:
        return {QStringLiteral("starred_music"), pick("Favorite Songs", "我喜欢的音乐"), {}, {}, false};
    // Takes every index other than 0 and 1; selectTile lets only 0 to 2 through.
    default:
        return {QStringLiteral("local_music"), pick("Local", "本地音乐"), {}, {}, false};
    }
}

} // namespace

TvHomeEnvironment TvHomeEnvironment::programDefaults()
{
    TvHomeEnvironment env;
    env.model = [] { return qobject_cast<HomeModel*>(ShellContext::instance().models().home()); };
    env.playlists = [] { return &ShellContext::instance().models().playlists(); };
    env.albumMode = [] {
        return GlobalSettings::instance().personalization.homeSuggestionType == HomeSuggestionType::album;
    };
    env.isPlaying = [] { return ShellContext::instance().models().playingState().isPlaying(); };
    // Gives an empty id when there is no current item, which songCards reads as nothing playing.
    env.currentItemId = [] {
        const auto& item = ShellContext::instance().models().currentSong().currentItem();
        return item ? item->itemId : QString();
    };
    env.audioStation = [] {
        const auto current = musicServiceManager().currentMusicServer();
        return current && current->server().serverType == MusicServerType::audioStation;
    };
    env.now = [] { return QDateTime::currentDateTime(); };
    // These objects have different types, so they are handed over as plain QObjects and watch()
    // finds their changed() signal by name.
    env.watched = [] {
        AppModels& models = ShellContext::instance().models();
        return QList<QObject*>{&models.playingState(), &models.currentSong()};
    };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    // Playback is started as a task, so the controller passed in has to outlive this call;
    // selectCard keeps it in m_playList.
    env.play = [](SongListController& controller, int index) {
        spawn(playListFrom(controller, index), QStringLiteral("播放首页歌曲"));
    };
    return env;
}

TvHomeController::TvHomeController(QObject* parent) : TvHomeController(TvHomeEnvironment::programDefaults(), parent) {}

TvHomeController::TvHomeController(TvHomeEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (m_env.playlists)
        watch(m_env.playlists());
    if (m_env.watched) {
        for (QObject* source : m_env.watched())
            watch(source);
    }
    // The app-wide model until the page hands in its own (QML sets it after creation).
    QMetaObject::invokeMethod(this, [this] {
        if (!m_ownModelSet && !m_model && m_env.model)
            setModelObject(m_env.model());
    }, Qt::QueuedConnection);
    // Fills the playlists row at once; the played and random rows stay empty until a model is set.
    rebuild();
}

TvHomeController::~TvHomeController() = default;

void TvHomeController::watch(QObject* source)
{
    if (!source)
        return;
    // The lookup by text needs exactly a signal without parameters; an object that has none is
    // skipped. The slot is found by name as well, so rebuild() must stay declared as a slot, or
    // indexOfSlot gives -1 and the connection fails.
    const int signal = source->metaObject()->indexOfSignal("changed()");
    if (signal >= 0)
        connect(source, source->metaObject()->method(signal), this,
                metaObject()->method(metaObject()->indexOfSlot("rebuild()")));
}

void TvHomeController::setModelObject(QObject* object)
{
    // Set before the cast: an object that is not a HomeModel leaves m_model null but still keeps
    // the queued default from being applied. Passing null clears the flag again.
    m_ownModelSet = object != nullptr;
    auto* model = qobject_cast<HomeModel*>(object);
    if (model == m_model)
        return;
    // Drops the old model's connections, so that it can no longer trigger rebuilds once another
    // one is in place.
    for (const auto& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (m_model)
        m_modelConnections << connect(m_model, &HomeModel::changed, this, &TvHomeController::rebuild);
    emit modelChanged();
    rebuild();
}

void TvHomeController::rebuild()
{
    // Stored rather than asked for again on selection, so selectCard opens an album or plays a
    // song according to the cards now in the row.
    m_albumMode = m_env.albumMode && m_env.albumMode();
    // Stays empty unless the player is playing, so a paused song gets no special card.
    const QString playingId = m_env.isPlaying && m_env.isPlaying() && m_env.currentItemId ? m_env.currentItemId() : QString();
    m_playlists.clear();
    if (PlaylistsModel* model = m_env.playlists ? m_env.playlists() : nullptr) {
        for (const SongListRow& playlist : model->playlists()) {
            QVariantMap cover;
            // The first song with a size above 0 lends its cover: sizes 0, 0 and 512 pick the
            // third song. If none qualifies the map stays empty, meaning no cover.
            for (const SongRow& song : playlist.songs) {
                if (song.size > 0) {
                    cover = songCoverRequest(song);
                    break;
                }
            }
            m_playlists << card(playlist.name, QString(), cover);
        }
    }
    if (!m_model) {
        m_recentlyPlayed = m_frequentlyPlayed = m_random = {};
    } else {
        m_random = albumCards(m_model->randomAlbums());
        m_recentlyPlayed = m_albumMode ? albumCards(m_model->recentlyPlayedAlbums())
                                       : songCards(m_model->recentlyPlayedSongs(), playingId);
        m_frequentlyPlayed = m_albumMode ? albumCards(m_model->mostPlayedAlbums())
                                         : songCards(m_model->oftenPlayedSongs(), playingId);
    }
    emit rowsChanged();
}

QVariantList TvHomeController::tiles() const
{
    auto tile = [](const QString& title, const char* picture) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("picture"), pictureUrl(tvHomeTileFile(QString::fromLatin1(picture)))}};
    };
    return {tile(pick("Daily Recommended", "每日推荐"), "suggestion_background"),
            tile(pick("Favorite Songs", "我喜欢的音乐"), "favorite_background"),
            tile(pick("Local", "本地音乐"), "download_background")};
}

QString TvHomeController::playlistsHeader() { return pick("Playlists", "歌单"); }
QString TvHomeController::recentlyPlayedHeader() { return pick("Recently Played", "最近播放"); }
QString TvHomeController::frequentlyPlayedHeader() { return pick("Frequently Played", "最常播放"); }
QString TvHomeController::randomHeader() { return pick("Random Albums", "随机专辑"); }

QVariantList TvHomeController::cards(int row) const
{
    switch (row) {
    case TilesRow: return tiles();
    case PlaylistsRow: return m_playlists;
    case RecentlyPlayedRow: return m_recentlyPlayed;
    case FrequentlyPlayedRow: return m_frequentlyPlayed;
    case RandomRow: return m_random;
    default: return {};
    }
}

int TvHomeController::rowBelow(int row) const
{
    // Empty rows are skipped: from row 0 with no playlists but some recently played cards the
    // result is 2. The lower bound of 0 lets a negative row start at the tiles.
    for (int next = std::max(row + 1, 0); next <= RandomRow; ++next) {
        if (!cards(next).isEmpty())
            return next;
    }
    return -1;
}

int TvHomeController::rowAbove(int row) const
{
    // Starts at RandomRow at the latest, so a row past the end still finds the last filled one.
    // The tiles row is never empty, so from row 1 or below on the page there is always a result;
    // from row 0 it is -1.
    for (int next = std::min(row - 1, int(RandomRow)); next >= TilesRow; --next) {
        if (!cards(next).isEmpty())
            return next;
    }
    return -1;
}

void TvHomeController::selectTile(int index)
{
    if (index < 0 || index > 2 || !m_env.push)
        return;
    m_env.push(AppRouter::locationOf(QStringLiteral("/songs"), tilePageInfo(index, m_model).toJson()));
}

QString TvHomeController::playlistSubtitle(const SongListRow& playlist) const
{
    // Audio Station servers and playlists without a valid creation time get no subtitle.
    if ((m_env.audioStation && m_env.audioStation()) || !playlist.createTime.isValid())
        return {};
    const QDateTime now = m_env.now ? m_env.now() : QDateTime::currentDateTime();
    return pick("Created at: ", "创建于 ") + relativeTime(playlist.createTime, now, appLocalizations().isChinese());
}

void TvHomeController::selectCard(int row, int index)
{
    if (index < 0)
        return;
    // Both helpers check only the upper bound, since negative indexes have already returned. The
    // index can be out of range if the source list has become shorter than the row on screen.
    auto openAlbum = [this, index](const QList<AlbumRow>& albums) {
        if (index < albums.size() && m_env.push)
            m_env.push(albumSongsLocation(albums.at(index), AlbumYearText::asStored));
    };
    auto playSongs = [this, index](const QList<SongRow>& songs, const PageInfo& info) {
        if (index >= songs.size() || !m_env.play)
            return;
        // kept until the next selection: the queue is built after this returns
        if (m_playList)
            m_playList->deleteLater();
        // The whole row becomes the list and index is the starting song. The controller is a child
        // of this object, so it is freed with the page at the latest.
        m_playList = wholeListController(songs, info, PlayMode::all, this);
        m_env.play(*m_playList, index);
    };
    switch (row) {
    case PlaylistsRow: {
        // Playlists come from the environment rather than from m_model, so this row works without
        // a home model.
        PlaylistsModel* model = m_env.playlists ? m_env.playlists() : nullptr;
        if (!model || index >= model->playlists().size() || !m_env.push)
            return;
        const SongListRow& playlist = model->playlists().at(index);
        const PageInfo info{QStringLiteral("song_list"), playlist.name, playlistSubtitle(playlist), playlist.itemId,
                            playlist.rules.has_value()};
        m_env.push(AppRouter::locationOf(QStringLiteral("/songs"), info.toJson()));
        return;
    }
    case RecentlyPlayedRow:
        if (!m_model)
            return;
        if (m_albumMode)
            openAlbum(m_model->recentlyPlayedAlbums());
        else
            playSongs(m_model->recentlyPlayedSongs(), HomeModel::recentlyPlayedPageInfo());
        return;
    case FrequentlyPlayedRow:
        if (!m_model)
            return;
        if (m_albumMode)
            openAlbum(m_model->mostPlayedAlbums());
        else
            playSongs(m_model->oftenPlayedSongs(), HomeModel::oftenPlayedPageInfo());
        return;
    case RandomRow:
        if (m_model)
            openAlbum(m_model->randomAlbums());
        return;
    default:
        return;
    }
}

} // namespace velorin
