/*
 * Holds one artist for the detail page and fills in what the route did not bring. The artist has
 * to be set before start, which launches three independent coroutines: one completes the counts,
 * biography and similar artists, one loads the albums, and one decides which song checks the menu
 * offers. They share m_artist and the models, and report through changed, albumsChanged and
 * similarChanged. Ratings and favorites both pass through rateItem, which lets one request run at
 * a time. After a wait, a coroutine checks that the controller still exists before it touches a
 * member again.
 */
#include "pages/artists/artist_detail_controller.h"

#include "app/artist_navigation/artist_detail_handoff.h"
#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "app/router/route_queries.h"
#include "app/theme/app_theme.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "model/count_texts.h"
#include "pages/albums/album_navigation.h"
#include "pages/albums/albums_page_controller.h"
#include "pages/library_tools/artist_song_finders.h"
#include "pages/library_tools/duplicate_groups.h"
#include "pages/library_tools/unorganized_songs.h"
#include "player/page_info.h"
#include "player/queue/library_item_changed_event.h"
#include "server/data/artist_data.h"
#include "server/music_service_manager.h"

#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace velorin {
namespace {

QString pick(const char* english, const char* chinese)
{
    return AppTexts::chinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// Used by the two count requests, which send the artist's id and name together; the album list and
// the song checks filter by id alone.
QList<FilterItem> artistFilters(const ArtistRow& artist)
{
    return {{FilterType::artist, artist.itemId}, {FilterType::artistName, artist.name}};
}

} // namespace

ArtistDetailEnvironment ArtistDetailEnvironment::programDefaults()
{
    ArtistDetailEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    env.songs = [](std::shared_ptr<MusicService> server, int pageSize, SongsOptions options) {
        return velorin::songs(std::move(server), pageSize, std::move(options));
    };
    env.albums = [](std::shared_ptr<MusicService> server, AlbumsOptions options) {
        return albumsExt(std::move(server), std::move(options));
    };
    // The arguments are taken by value because the coroutine can suspend and outlive the caller's
    // copies.
    env.artistDetail = [](std::shared_ptr<MusicService> server, QString id,
                          std::optional<QString> name) -> QCoro::Task<std::optional<ArtistRow>> {
        // The opener that just asked the server for this artist hands its answer over.
        if (std::optional<ArtistRow> handed = takeHandedOverArtistDetail(server->server().id(), id))
            co_return handed;
        co_return co_await artistDetailExt(std::move(server), std::move(id), std::move(name));
    };
    // Goes past the handed-over answer on purpose: rateItem calls this after a change, when an
    // answer fetched earlier would still carry the old rating.
    env.refreshArtistDetail = [](std::shared_ptr<MusicService> server, QString id, std::optional<QString> name) {
        return artistDetailExt(std::move(server), std::move(id), std::move(name));
    };
    // A set starred value makes this a favorite change and the rating is ignored; otherwise the
    // rating is sent, with a missing one sent as 0.
    env.rate = [](std::shared_ptr<MusicService> server, QString id, std::optional<int> rating,
                  std::optional<bool> starred) -> QCoro::Task<> {
        bool taken = false;
        if (starred) {
            StarTarget target;
            target.artistId = id;
            if (*starred)
                taken = co_await server->star(target);
            else
                taken = co_await server->unstar(target);
        } else {
            RatingTarget target;
            target.artistId = id;
            taken = co_await server->setRating(rating.value_or(0), target);
        }
        // A refusal comes back as false, not as an exception. Throwing here sends it down the same
        // failure path in rateItem as a broken connection, so the old rating returns.
        if (!taken)
            throw std::runtime_error("the server refused the change");
    };
    env.networkUsable = [] { return isNetworkUsable(); };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.openArtist = [](const ArtistRow& artist, std::optional<QString> coverFile) {
        spawn(openArtistInfo(artist, AppTheme::instance().dark(), std::move(coverFile)), QStringLiteral("打开歌手页面"));
    };
    env.showSuccess = [](const QString& text) { showSuccessToast(text); };
    env.showError = [](const QString& text) { showErrorToast(text); };
    env.bus = &appEventBus();
    return env;
}

ArtistDetailController::ArtistDetailController(QObject* parent)
    : ArtistDetailController(ArtistDetailEnvironment::programDefaults(), parent)
{
}

// Both models are children of the controller, so Qt deletes them with it.
ArtistDetailController::ArtistDetailController(ArtistDetailEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_albums(new ArtistAlbumsModel(ArtistAlbumsModel::Subtitle::year, this)),
      m_similar(new ArtistListModel(this))
{
}

ArtistDetailController::~ArtistDetailController() = default;

QString ArtistDetailController::title() { return pick("Artist", "歌手"); }
QString ArtistDetailController::moreText() { return pick("More", "更多"); }
QString ArtistDetailController::noDataText() { return pick("No Data", "暂无数据"); }

// Sets both values before the single signal, so the view never draws the new artist with the
// previous palette.
void ArtistDetailController::setArtist(ArtistRow artist, CoverPalette palette)
{
    m_artist = std::move(artist);
    m_palette = palette;
    emit changed();
}

QVariant ArtistDetailController::artistValue() const { return QVariant::fromValue(m_artist); }

void ArtistDetailController::setArtistValue(const QVariant& value)
{
    // A value of another type is ignored and the present artist stays, without a signal.
    if (value.canConvert<ArtistRow>()) {
        m_artist = value.value<ArtistRow>();
        emit changed();
    }
}

QVariant ArtistDetailController::paletteValue() const { return QVariant::fromValue(m_palette); }

void ArtistDetailController::setPaletteValue(const QVariant& value)
{
    if (value.canConvert<CoverPalette>()) {
        m_palette = value.value<CoverPalette>();
        emit changed();
    }
}

MusicServerType ArtistDetailController::kind() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // Without a server the kind falls back to Subsonic, which also settles the rating scale at 5.
    return server ? server->server().serverType : MusicServerType::subsonic;
}

// The highest rating the server stores. Jellyfin, Emby and Plex count to 10, so one of their
// points is half a star; the others count to 5.
int ArtistDetailController::scale() const
{
    const MusicServerType k = kind();
    return k == MusicServerType::jellyfin || k == MusicServerType::emby || k == MusicServerType::plex ? 10 : 5;
}

QString ArtistDetailController::countsText() const
{
    const qint64 albums = m_artist.albumCount;
    // A missing song count shows as 0, the same value that makes loadArtistDetail ask for it.
    const qint64 songs = m_artist.songCount.value_or(0);
    if (AppTexts::chinese())
        return QString::number(albums) + QStringLiteral(" 专辑 | ") + QString::number(songs) + QStringLiteral(" 歌曲");
    return englishCount(albums, QStringLiteral("Album"), QStringLiteral("Albums")) + QStringLiteral(" | ")
         + englishCount(songs, QStringLiteral("Song"), QStringLiteral("Songs"));
}

// Narrower than scale: Jellyfin and Emby have a scale here, yet the stars are offered only for
// Subsonic, Navidrome and Plex.
bool ArtistDetailController::showRating() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server)
        return false;
    const MusicServerType k = server->server().serverType;
    return k == MusicServerType::subsonic || k == MusicServerType::navidrome || k == MusicServerType::plex;
}

double ArtistDetailController::ratingStars() const
{
    const double rating = double(m_artist.rating.value_or(0));
    // A stored 7 on the ten-point scale shows as 3.5 stars; on the five-point scale 4 stays 4.
    // rateItem does the reverse when it saves.
    return scale() == 10 ? rating / 2 : rating;
}

bool ArtistDetailController::halfStars() const { return scale() == 10; }

QStringList ArtistDetailController::tabLabels() const
{
    QStringList labels{pick("Albums", "专辑"), pick("Songs", "歌曲")};
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // Audio Station has no similar artists tab, and loadArtistDetail skips the request for it to
    // match. Albums and Songs stay first, so their positions do not depend on the server.
    if (!server || server->server().serverType != MusicServerType::audioStation)
        labels << pick("Similar", "相似歌手");
    return labels;
}

QVariantList ArtistDetailController::menuEntries() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    QVariantList entries;
    if (!server || server->server().serverType != MusicServerType::audioStation) {
        // An artist is a favorite when it has a starred date; the date itself does not matter
        // here.
        const bool starred = m_artist.starred.has_value();
        entries << QVariantMap{{QStringLiteral("key"), QStringLiteral("favorite")},
                               {QStringLiteral("text"), starred ? pick("Remove from Favorites", "不喜欢了") : pick("Add to Favorites", "喜欢")},
                               {QStringLiteral("icon"), starred ? QStringLiteral("favorite") : QStringLiteral("favorite_border")},
                               {QStringLiteral("enabled"), !m_busy}};
    }
    // the finders read the local library: a server in direct mode offers neither
    const bool direct = server && server->server().directMode;
    // Shown only once loadFinderEntries has found something, so the entry is absent at first and
    // can appear later.
    if (m_finders.duplicates && !direct)
        entries << QVariantMap{{QStringLiteral("key"), QStringLiteral("duplicates")},
                               {QStringLiteral("text"), pick("Duplicate Song Detection", "重复歌曲检测")},
                               {QStringLiteral("icon"), QStringLiteral("library_music")},
                               {QStringLiteral("enabled"), true}};
    if (m_finders.unorganized && !direct)
        entries << QVariantMap{{QStringLiteral("key"), QStringLiteral("unorganized")},
                               {QStringLiteral("text"), pick("Unorganized Songs Detection", "未整理歌曲检测")},
                               {QStringLiteral("icon"), QStringLiteral("folder")},
                               {QStringLiteral("enabled"), true}};
    return entries;
}

QVariant ArtistDetailController::backgroundColor() const
{
    // A palette without a background color gives an invalid QVariant, which QML sees as undefined
    // and can replace with its own color.
    return m_palette.backgroundColor ? QVariant::fromValue(*m_palette.backgroundColor) : QVariant();
}

QVariantMap ArtistDetailController::songsPageInfo() const
{
    PageInfo info;
    info.type = QStringLiteral("artist_song");
    info.id = m_artist.itemId;
    return info.toJson();
}

QString ArtistDetailController::stripBiography(const QString& text)
{
    static const QRegularExpression tags(QStringLiteral("<\\b[^>]*>.*?</\\b[^>]>"));
    QString out = text;
    out.remove(tags);
    return out;
}

double ArtistDetailController::tileWidth(double width)
{
    // Shares the albums page's calculation, so album tiles have the same width on both pages for
    // the same view width.
    return AlbumsPageController::tileWidth(width);
}

void ArtistDetailController::start()
{
    // The page may call this more than once; the guard keeps the requests and the finders from
    // running twice.
    if (m_started)
        return;
    m_started = true;
    emit changed();
    // None of the three waits for another, so they may finish in any order and must not rely on
    // each other's results.
    spawn(loadArtistDetail(), QStringLiteral("加载歌手详情"));
    spawn(loadAlbums(), QStringLiteral("加载歌手专辑"));
    spawn(loadFinderEntries(), QStringLiteral("检测歌手歌曲"));
}

QCoro::Task<> ArtistDetailController::loadFinderEntries()
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // In direct mode the whole song list would be the server's: the checks stay off.
    if (!server || !m_env.songs || server->server().directMode)
        co_return;
    QPointer<ArtistDetailController> self(this);
    SongsOptions options;
    options.filters = QList<FilterItem>{{FilterType::artist, m_artist.itemId}};
    options.sortTypes = sortList({SortType::ratingDesc});
    PagedResult<SongRow> answer;
    try {
        // The finders need the songs themselves and not just their number, so the page size is 0
        // here, where the count in loadArtistDetail uses 1.
        answer = co_await m_env.songs(server, 0, options);
    } catch (...) {
        logWarning(QStringLiteral("检测歌手歌曲失败: ") + exceptionText(std::current_exception()));
        // A failed request leaves m_finders as it was, so the menu simply lacks the checks and the
        // user sees no error.
        co_return;
    }
    // the finders run off the UI thread: an artist can hold many songs
    const FinderResults found = co_await onWorker([songs = std::move(answer.items)] {
        // Only two yes or no answers come back; the groups and songs found are dropped, since the
        // menu needs to know only whether there are any.
        return FinderResults{!groupSongsByNormalizedTitle(songs).isEmpty(), !findUnorganizedSongs(songs).isEmpty()};
    });
    // First check after both waits: nothing between them reads the controller, and from here on
    // its members are written.
    if (!self)
        co_return;
    m_finders = found;
    emit changed();
}

QCoro::Task<> ArtistDetailController::loadArtistDetail()
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server)
        co_return;
    QPointer<ArtistDetailController> self(this);
    // A count of 0 or none is taken as not known. A page of one song is requested just for its
    // total: with a total of 42 the one row is ignored and songCount becomes 42.
    if (m_artist.songCount.value_or(0) == 0 && m_env.songs) {
        SongsOptions options;
        options.filters = artistFilters(m_artist);
        options.sortTypes = sortList({SortType::ratingDesc});
        const PagedResult<SongRow> answer = co_await m_env.songs(server, 1, options);
        if (!self)
            co_return;
        // An answer without a total leaves the song count alone, unlike the album count below,
        // which is then set to 0.
        if (answer.total)
            m_artist.songCount = *answer.total;
        emit changed();
    }
    // Runs after the song count, not beside it, and updates the view separately, so the first
    // number can show before the second arrives.
    if (m_artist.albumCount == 0 && m_env.albums) {
        AlbumsOptions options;
        options.filters = artistFilters(m_artist);
        options.sortTypes = {SortType::publishTimeDesc};
        options.pageSize = 1;
        const PagedResult<AlbumRow> answer = co_await m_env.albums(server, options);
        if (!self)
            co_return;
        m_artist.albumCount = answer.total.value_or(0);
        emit changed();
    }
    // One answer of the server serves the biography (only when the route brought none) and the
    // similar artists: the artist's info is asked once per page.
    const bool wantsBiography = m_artist.biography.value_or(QString()).trimmed().isEmpty();
    // A missing networkUsable function counts as a usable network. Without a network the similar
    // artists are not requested, but a missing biography still is.
    const bool wantsSimilar = kind() != MusicServerType::audioStation && (!m_env.networkUsable || m_env.networkUsable());
    // Leaves before the loading flag is set, so the similar tab does not start loading when
    // nothing will be requested.
    if (!m_env.artistDetail || (!wantsBiography && !wantsSimilar))
        co_return;
    if (wantsSimilar) {
        m_similarLoading = true;
        emit similarChanged();
    }
    // Stays empty when the request fails. The code below then keeps the biography as it is and
    // shows an empty similar list, and the loading state still ends.
    std::optional<ArtistRow> detail;
    try {
        detail = co_await m_env.artistDetail(server, m_artist.itemId, m_artist.name);
    } catch (...) {
        // a server without artist info shows the page without it
        logWarning(QStringLiteral("获取歌手信息失败: ") + exceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    // A blank biography from the server is not stored, and a biography the route brought is never
    // replaced.
    if (wantsBiography && detail && detail->biography && !detail->biography->trimmed().isEmpty()) {
        m_artist.biography = detail->biography;
        emit changed();
        // Listeners receive the whole artist, including the counts filled in above, so the event
        // has to follow the update of m_artist.
        if (m_env.bus) {
            LibraryItemChangedEvent event;
            event.artist = m_artist;
            m_env.bus->fire(std::move(event));
        }
    }
    if (wantsSimilar) {
        QList<ArtistRow> rows;
        if (detail && detail->similarArtists)
            for (const Artist& similar : *detail->similarArtists)
                rows << ArtistRow(similar);
        // Cover files are stored by row number, so they have to go before new rows take those
        // numbers; otherwise a similar artist could open with another one's picture.
        m_similarCovers.clear();
        m_similar->setRows(std::move(rows));
        m_similarLoading = false;
        emit similarChanged();
    }
}

QCoro::Task<> ArtistDetailController::loadAlbums()
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server || !m_env.albums)
        co_return;
    QPointer<ArtistDetailController> self(this);
    // Only set once a server and an album source are known, because the early return above would
    // never reset it.
    m_albumsLoading = true;
    emit albumsChanged();
    AlbumsOptions options;
    options.filters = QList<FilterItem>{{FilterType::artist, m_artist.itemId}};
    options.sortTypes = {SortType::publishTimeDesc};
    options.pageSize = 0;
    // Starts empty, so a failed request continues below with no rows: the grid is emptied and the
    // loading state ends.
    PagedResult<AlbumRow> answer;
    try {
        answer = co_await m_env.albums(server, options);
    } catch (...) {
        logError(QStringLiteral("加载歌手专辑失败: ") + exceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Sorted again here because albums of unknown year must come last whatever order the server
    // used. Albums of the same year keep the server's order, as the sort is stable.
    m_albums->setRows(ArtistAlbumsModel::sortByYear(answer.items));
    m_albumsLoading = false;
    emit albumsChanged();
}

// Carries out either a rating or a favorite change: with starred set, the stars are ignored. A
// rating shows at once and is taken back on failure, while a favorite changes only after the
// server has accepted it.
QCoro::Task<> ArtistDetailController::rateItem(double stars, std::optional<bool> starred, QString successText,
                                               QString failureText)
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // A second request during a running one is dropped, not queued. Otherwise its saved previous
    // rating could be a value the server never accepted.
    if (m_busy || !server || !m_env.rate)
        co_return;
    QPointer<ArtistDetailController> self(this);
    // Has to be read before the new choice is written below, as it is what a failure restores.
    const std::optional<qint64> previousRating = m_artist.rating;
    std::optional<int> rating;
    if (!starred) {
        // On the ten-point scale 3.5 stars are sent as 7; on the five-point scale the number is
        // only rounded, so 4 stays 4.
        rating = int(std::lround(scale() == 10 ? stars * 2 : stars));
        m_artist.rating = *rating;   // the stars show the choice at once
    }
    m_busy = true;
    emit changed();

    bool done = false;
    std::optional<ArtistRow> fresh;
    try {
        co_await m_env.rate(server, m_artist.itemId, rating, starred);
        // Set before the refresh, so an error while reading the artist back is logged but does not
        // undo a change the server has already taken.
        done = true;
        // The controller may have gone during the request; its functions and artist are read here,
        // so the check cannot wait until after the try block.
        if (self && m_env.refreshArtistDetail)
            fresh = co_await m_env.refreshArtistDetail(server, m_artist.itemId, m_artist.name);
    } catch (...) {
        logError(QStringLiteral("评分失败: ") + exceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike, before the signals below, so the menu entry becomes
    // usable again with the same update.
    m_busy = false;
    // After a failed favorite change the rating put back is the one already there, and starred
    // needs no undoing because it has not been touched yet.
    if (!done) {
        // the server kept its rating: show that one again, and say so
        m_artist.rating = previousRating;
        emit changed();
        if (m_env.showError)
            m_env.showError(failureText.isEmpty() ? pick("Rating failed", "评分失败") : failureText);
        co_return;
    }
    // Takes only the rating and the starred date from the server's answer, so the counts and
    // biography gathered by loadArtistDetail survive.
    if (fresh) {
        m_artist.rating = fresh->rating;
        m_artist.starred = fresh->starred;
    } else if (starred) {
        // Without a fresh answer the present time stands in for the server's date; it is enough
        // for the menu, which checks only that a date exists.
        m_artist.starred = *starred ? std::optional<QDateTime>(QDateTime::currentDateTime()) : std::nullopt;
    }
    emit changed();
    if (!successText.isEmpty() && m_env.showSuccess)
        m_env.showSuccess(successText);
    // Fired last, so listeners get the artist with the accepted rating and favorite state; a
    // failed change has returned above and sends no event.
    if (m_env.bus) {
        LibraryItemChangedEvent event;
        event.artist = m_artist;
        m_env.bus->fire(std::move(event));
    }
}

void ArtistDetailController::rate(double stars)
{
    spawn(rateItem(stars), QStringLiteral("歌手评分"));
}

void ArtistDetailController::chooseMenuEntry(const QString& key)
{
    // Both checks open their own page for this artist and differ only in the route, so they share
    // one branch.
    if (key == QLatin1String("duplicates") || key == QLatin1String("unorganized")) {
        if (m_env.push)
            m_env.push(artistToolLocation(key == QLatin1String("duplicates") ? QStringLiteral("/duplicate_detection")
                                                                            : QStringLiteral("/unorganized_detail"),
                                          m_artist));
        return;
    }
    if (key != QLatin1String("favorite"))
        return;
    // The new state is the opposite of the current one, and the success text is chosen now, before
    // the request changes it. The 0 stars passed along are not used for a favorite.
    const bool starred = m_artist.starred.has_value();
    spawn(rateItem(0, !starred, starred ? pick("Successfully removed", "取消收藏成功") : pick("Added to favorites successfully", "收藏成功"),
                   pick("Operation failed", "操作失败")),
          QStringLiteral("收藏歌手"));
}

void ArtistDetailController::openAlbum(int index)
{
    // The index refers to the rows as sorted by loadAlbums, and one left over from an earlier list
    // is ignored.
    if (index < 0 || index >= m_albums->rows().size() || !m_env.push)
        return;
    m_env.push(albumSongsLocation(m_albums->rows().at(index)));
}

void ArtistDetailController::openSimilar(int index)
{
    if (index < 0 || index >= m_similar->rows().size() || !m_env.openArtist)
        return;
    // The cover file is passed on only if that tile's image had finished loading; otherwise the
    // artist opens without one.
    const auto file = m_similarCovers.constFind(index);
    m_env.openArtist(m_similar->rows().at(index), file == m_similarCovers.cend() ? std::nullopt : std::optional<QString>(*file));
}

void ArtistDetailController::similarCoverLoaded(int index, const QString& file)
{
    // Remembers the file by row for openSimilar. An empty path is skipped, so a cover that gave no
    // file counts as not loaded, and a later report for the same row replaces the earlier one.
    if (index >= 0 && !file.isEmpty())
        m_similarCovers.insert(index, file);
}

} // namespace velorin
