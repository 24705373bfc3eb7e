/*
 * Loads a genre's artists and first albums into two list models and passes clicks on them to the
 * navigation callbacks. The genre is set first, then start() runs loadGenreDetail() once; it
 * fetches both lists, fills the models and emits loaded(). The open methods take row indexes into
 * those models and ignore ones out of range. Cover files reported by artistCoverLoaded() are kept
 * per row for openArtist().
 */
#include "pages/genres/genre_detail_controller.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "app/theme/app_theme.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/task.h"
#include "components/texts/app_texts.h"
#include "pages/albums/album_navigation.h"
#include "player/page_info.h"
#include "server/data/artist_data.h"
#include "server/music_service_manager.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace velorin {
namespace {

QString pick(const char* english, const char* chinese)
{
    return AppTexts::chinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

} // namespace

GenreDetailEnvironment GenreDetailEnvironment::programDefaults()
{
    GenreDetailEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    env.artists = [](std::shared_ptr<MusicService> server, QList<FilterItem> filters) {
        return artistsExt(std::move(server), std::move(filters), true);
    };
    env.albums = [](std::shared_ptr<MusicService> server, AlbumsOptions options) {
        return serverAlbumsPage(std::move(server), std::move(options));
    };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.pushNamed = [](const QString& name, const QVariant& extra) { AppRouter::instance().pushNamed(name, {}, {}, extra); };
    // Opening an artist is a coroutine; spawn lets it run on without the click handler waiting for
    // it.
    env.openArtist = [](const ArtistRow& artist, std::optional<QString> coverFile) {
        spawn(openArtistInfo(artist, AppTheme::instance().dark(), std::move(coverFile)), QStringLiteral("打开歌手页面"));
    };
    return env;
}

GenreDetailController::GenreDetailController(QObject* parent)
    : GenreDetailController(GenreDetailEnvironment::programDefaults(), parent)
{
}

// Both models are children of the controller, which deletes them with itself.
GenreDetailController::GenreDetailController(GenreDetailEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_artists(new ArtistListModel(this)),
      m_albums(new ArtistAlbumsModel(ArtistAlbumsModel::Subtitle::artists, this))
{
}

QString GenreDetailController::artistsText() { return pick("Artists", "歌手"); }
QString GenreDetailController::albumsText() { return pick("Albums", "专辑"); }

void GenreDetailController::setGenre(const QVariant& genre)
{
    // Setting an equal value again sends no signal, so bindings on the title and the songs list
    // are not evaluated for nothing.
    if (genre == m_genre)
        return;
    m_genre = genre;
    emit genreChanged();
}

QString GenreDetailController::genreId() const
{
    // `itemId` wins and `id` is read only when that key is missing: { itemId: "7", id: "3" } gives
    // "7". With neither the id is empty.
    const QVariantMap map = m_genre.toMap();
    return map.value(QStringLiteral("itemId"), map.value(QStringLiteral("id"))).toString();
}

QString GenreDetailController::title() const
{
    const QString title = m_genre.toMap().value(QStringLiteral("title")).toString();
    // A missing title and an empty one both end in the fallback.
    return title.isEmpty() ? QStringLiteral("Unknown Genre") : title;
}

QVariantMap GenreDetailController::songsPageInfo() const
{
    PageInfo info;
    info.type = QStringLiteral("genre");
    info.id = genreId();
    return info.toJson();
}

void GenreDetailController::start()
{
    // A second call does nothing, so the genre has to be set before the first; a later one changes
    // the title but loads no new lists.
    if (m_started)
        return;
    m_started = true;
    spawn(loadGenreDetail(), QStringLiteral("加载流派详情"));
}

QCoro::Task<> GenreDetailController::loadGenreDetail()
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // Leaving here emits no loaded(), and both models stay as they were.
    if (!server || !m_env.artists || !m_env.albums)
        co_return;
    // The page can be closed while the requests run; this pointer turns null when the controller
    // is destroyed.
    QPointer<GenreDetailController> self(this);
    const QList<FilterItem> filters{{FilterType::genre, genreId()}};
    AlbumsOptions options;
    options.filters = filters;
    options.sortTypes = {SortType::nameAsc};
    options.force = true;
    options.page = 1;
    options.pageSize = kAlbumCount;

    // both at once; each failure only hides its own section
    auto artistsOf = [](auto fetch, std::shared_ptr<MusicService> server, QList<FilterItem> filters) -> QCoro::Task<QList<ArtistRow>> {
        // All that is needed here comes in as by-value parameters, which live in the coroutine's
        // frame. Reading `this` after a wait could touch a destroyed controller.
        try {
            co_return co_await fetch(server, filters);
        } catch (...) {
            logError(QStringLiteral("加载流派歌手失败: ") + exceptionText(std::current_exception()));
        }
        co_return QList<ArtistRow>{};
    };
    auto albumsOf = [](auto fetch, std::shared_ptr<MusicService> server, AlbumsOptions options) -> QCoro::Task<QList<AlbumRow>> {
        try {
            PagedResult<AlbumRow> page = co_await fetch(server, options);
            co_return page.items;
        } catch (...) {
            // Caught inside its own task, a failed album request becomes an empty list and the
            // artists still arrive.
            logError(QStringLiteral("加载流派专辑失败: ") + exceptionText(std::current_exception()));
        }
        co_return QList<AlbumRow>{};
    };
    // A QCoro task starts running when it is called, so both requests are under way before the
    // first co_await. Awaiting each call directly would run them one after the other.
    auto artistsTask = artistsOf(m_env.artists, server, filters);
    auto albumsTask = albumsOf(m_env.albums, server, options);
    QList<ArtistRow> artists = co_await std::move(artistsTask);
    QList<AlbumRow> albums = co_await std::move(albumsTask);
    // Checked after the last wait and before any member is touched.
    if (!self)
        co_return;
    // The covers are keyed by row number, so old entries would attach to whichever artists now
    // hold those rows.
    m_artistCovers.clear();
    m_artists->setRows(std::move(artists));
    m_albums->setRows(std::move(albums));
    // Sent after both models are filled, since artistCount and albumCount are read again on this
    // signal.
    emit loaded();
}

void GenreDetailController::openArtist(int index)
{
    if (index < 0 || index >= m_artists->rows().size() || !m_env.openArtist)
        return;
    const auto file = m_artistCovers.constFind(index);
    // A row whose cover has not been reported passes nullopt instead of an empty path.
    m_env.openArtist(m_artists->rows().at(index), file == m_artistCovers.cend() ? std::nullopt : std::optional<QString>(*file));
}

void GenreDetailController::artistCoverLoaded(int index, const QString& file)
{
    // Empty files are not stored, so openArtist() can take any entry found as a real path; a later
    // report for the same row replaces the earlier one.
    if (index >= 0 && index < m_artists->rows().size() && !file.isEmpty())
        m_artistCovers.insert(index, file);
}

void GenreDetailController::openAlbum(int index)
{
    if (index < 0 || index >= m_albums->rows().size() || !m_env.push)
        return;
    m_env.push(albumSongsLocation(m_albums->rows().at(index)));
}

void GenreDetailController::openAlbumArtist(int index)
{
    if (index >= 0 && index < m_albums->rows().size())
        spawn(openAlbumArtistPage(m_albums->rows().at(index)), QStringLiteral("打开专辑歌手"));
}

void GenreDetailController::openAllAlbums()
{
    // The whole genre value goes along as the route's extra, not just its id.
    if (m_env.pushNamed)
        m_env.pushNamed(QStringLiteral("albums"), m_genre);
}

} // namespace velorin
