/*
 * Drives the artists list page: it loads the artists for the current filter and search text, fills
 * in song counts and duplicate markers for rows as they scroll into view, and handles the layout,
 * filter and letter index. Each load takes a new m_serial, and work that was waiting compares its
 * own serial before touching the rows, so a late answer can't land in a newer list. m_scheduled,
 * m_loaded and m_coverFiles are keyed by row index and are therefore emptied together with the
 * rows. pageTakenDown drops the rows and pageBroughtBack loads them again.
 */
#include "pages/artists/artists_page_controller.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "components/texts/app_texts.h"
#include "pages/library_tools/duplicate_groups.h"
#include "pages/now_playing/lyric_offset_adjuster.h"
#include "player/queue/library_item_changed_event.h"
#include "server/data/artist_data.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velorin {
namespace {

QString pick(const char* english, const char* chinese)
{
    return AppTexts::chinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

QString starsText(int stars)
{
    if (stars == 0)
        return pick("Unrated", "未评分");
    return QString::number(stars) + pick(" Stars", " 星");
}

// The icon for a filter, used by the toolbar and by each menu entry: no filter or 0 stars gives
// the plain filter icon, 1 to 4 stars the half star, 5 stars or favourites the full star.
QString glyphOf(const std::optional<FilterItem>& filter)
{
    if (!filter)
        return QStringLiteral("filter_list");
    if (filter->type == FilterType::favorite)
        return QStringLiteral("star");
    const int stars = filter->value.toInt();
    return stars == 0 ? QStringLiteral("filter_list") : stars >= 5 ? QStringLiteral("star") : QStringLiteral("star_half");
}

} // namespace

ArtistsPageEnvironment ArtistsPageEnvironment::programDefaults()
{
    ArtistsPageEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    env.artists = [](std::shared_ptr<MusicService> server, QList<FilterItem> filters) {
        return artistsExt(std::move(server), std::move(filters));
    };
    env.songs = [](std::shared_ptr<MusicService> server, int pageSize, SongsOptions options) {
        return velorin::songs(std::move(server), pageSize, std::move(options));
    };
    env.artistSongs = programArtistSongOutlinesReader();
    env.copyName = copyToClipboard;
    // The context object ties the timer to the controller: Qt drops the call if the controller is
    // destroyed first, so the callback may capture it directly.
    env.after = [](QObject* context, int ms, std::function<void()> call) { QTimer::singleShot(ms, context, std::move(call)); };
    env.openArtist = [](const ArtistRow& artist, std::optional<QString> coverFile) {
        spawn(openArtistInfo(artist, AppTheme::instance().dark(), std::move(coverFile)), QStringLiteral("打开歌手页面"));
    };
    env.gridLayout = [] { return GlobalSettings::instance().personalization.artistGrid; };
    env.saveGridLayout = [](bool grid) {
        GlobalSettings::instance().personalization.artistGrid = grid;
        GlobalSettings::instance().savePersonalization();
    };
    env.bus = &appEventBus();
    return env;
}

ArtistsPageController::ArtistsPageController(QObject* parent)
    : ArtistsPageController(ArtistsPageEnvironment::programDefaults(), parent)
{
}

// Every function in the environment may be empty; each use tests it first, and without gridLayout
// the page starts as a list.
ArtistsPageController::ArtistsPageController(ArtistsPageEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_model(new ArtistListModel(this))
{
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { spawn(loadArtists(), QStringLiteral("加载歌手")); });
    m_grid = m_env.gridLayout ? m_env.gridLayout() : false;
}

ArtistsPageController::~ArtistsPageController() = default;

QString ArtistsPageController::title() { return pick("Artists", "歌手"); }
QString ArtistsPageController::searchPlaceholder() { return pick("Search", "搜索"); }
QString ArtistsPageController::layoutText() { return pick("Layout", "布局"); }

QStringList ArtistsPageController::lettersOf(const QList<ArtistRow>& rows)
{
    QSet<QString> seen;
    QStringList letters;
    for (const ArtistRow& row : rows)
        if (!seen.contains(row.indexType)) {
            seen.insert(row.indexType);
            letters << row.indexType;
        }
    // QString's operator< compares UTF-16 code units
    std::sort(letters.begin(), letters.end());
    return letters;
}

// The first row carrying the letter. A letter no row has gives 0, so a jump to it goes to the
// start of the list.
int ArtistsPageController::firstRowOf(const QList<ArtistRow>& rows, const QString& letter)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).indexType == letter)
            return int(i);
    return 0;
}

QStringList ArtistsPageController::indexLetters() const { return lettersOf(rows()); }

// Each column needs 108 after 32 is taken off the width: 400 leaves 368, which holds 3 columns. A
// very narrow page still gets one, which also keeps tileWidth from dividing by zero.
int ArtistsPageController::gridColumns(double width)
{
    return std::max(1, int(std::floor((width - 32) / 108)));
}

// The width left after the margins and the 16 gaps between columns, shared evenly: at 400 with 3
// columns, (400 - 32 - 32) / 3 = 112.
double ArtistsPageController::tileWidth(double width)
{
    const int n = gridColumns(width);
    return std::max(0.0, (width - 32 - 16 * (n - 1)) / n);
}

bool ArtistsPageController::showSearch() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server)
        return false;
    return !(server->server().directMode && server->server().serverType == MusicServerType::subsonic);
}

// Which control the page offers, by server type: the rating and favourite menu, a lone favourite
// toggle, or nothing (an empty string), also when no server is current.
QString ArtistsPageController::filterControl() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server)
        return {};
    switch (server->server().serverType) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::plex:
        return QStringLiteral("menu");
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return QStringLiteral("favorite");
    default:
        return {};
    }
}

QString ArtistsPageController::filterGlyph() const { return glyphOf(m_filter); }

bool ArtistsPageController::favoriteOn() const { return m_filter && m_filter->type == FilterType::favorite; }

// Subscribes to the bus before the first load. A changed artist is redrawn in place, found by item
// id, while deleted songs reload the whole list, since they can alter counts, markers and which
// artists remain.
void ArtistsPageController::start()
{
    if (m_env.bus) {
        m_itemChanged = m_env.bus->on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& event) {
            if (!event.artist)
                return;
            const QList<ArtistRow>& list = rows();
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i).itemId == event.artist->itemId) {
                    ArtistRow changed = *event.artist;
                    // the marker is this page's finding, not the changed artist's
                    changed.hasDuplicates = list.at(i).hasDuplicates;
                    m_model->replaceRow(int(i), changed);
                    return;
                }
        });
        m_songsDeleted = m_env.bus->on<SongsDeletedEvent>(this, [this](const SongsDeletedEvent&) {
            spawn(loadArtists(), QStringLiteral("加载歌手"));
        });
    }
    emit contextChanged();
    spawn(loadArtists(), QStringLiteral("加载歌手"));
}

void ArtistsPageController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

// Empties the page at once, then fills it when the answer comes. If the read fails the error is
// logged and the list stays empty, but the loading flag is still cleared.
QCoro::Task<> ArtistsPageController::loadArtists()
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // rows let go are read when the page comes back, with what changed meanwhile
    if (!server || !m_env.artists || m_letGo)
        co_return;
    QPointer<ArtistsPageController> self(this);
    // Taken before the wait: if a second load starts meanwhile it holds the higher number, and the
    // first one finds the mismatch and leaves without touching rows or flag.
    const quint64 serial = ++m_serial;
    m_scheduled.clear();
    m_loaded.clear();
    m_shownFirst = 0;
    m_shownLast = -1;
    m_coverFiles.clear();
    m_model->setRows({});
    emit rowsChanged();
    setLoading(true);

    QList<FilterItem> filters;
    if (m_filter)
        filters << *m_filter;
    if (!m_searchText.isEmpty())
        filters << FilterItem{FilterType::keyword, m_searchText};
    QList<ArtistRow> answer;
    try {
        answer = co_await m_env.artists(server, filters);
    } catch (const std::exception& error) {
        logError(QStringLiteral("加载歌手失败: ") + QString::fromUtf8(error.what()));
    }
    // The self test has to come first, because reading m_serial is only valid while the controller
    // still exists.
    if (!self || serial != m_serial)
        co_return;   // a later load owns the rows and the flag
    // Runs before setRows, so the rows appear with their counts and markers already in place, and
    // before the view reports what it shows, so those rows aren't scheduled again.
    takeKeptDetails(answer);
    m_model->setRows(std::move(answer));
    emit rowsChanged();
    setLoading(false);
}

bool ArtistsPageController::readsAgainLocally() const
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // in direct mode the rows are the server's answer
    return server && !server->server().directMode;
}

// Frees the rows while the page is out of sight, but only where they can be read again locally.
// Finished details are kept by item id and not by index, as the order may differ on return. They
// must be gathered before the sets and rows are cleared.
void ArtistsPageController::pageTakenDown()
{
    if (m_letGo || !readsAgainLocally())
        return;
    for (const int row : std::as_const(m_loaded)) {
        if (row < count())
            m_keptDetails.insert(rows().at(row).itemId, {rows().at(row).songCount, rows().at(row).hasDuplicates});
    }
    m_letGo = true;
    ++m_serial;   // a load still out is read again on the way back
    // The abandoned load returns before it reaches its own setLoading(false), so the flag is
    // cleared here.
    setLoading(false);
    m_scheduled.clear();
    m_loaded.clear();
    m_coverFiles.clear();
    m_model->setRows({});
    emit rowsChanged();
}

void ArtistsPageController::pageBroughtBack()
{
    if (!m_letGo)
        return;
    // Must be reset before the load, which returns at once while it is set.
    m_letGo = false;
    spawn(loadArtists(), QStringLiteral("加载歌手"));
}

// Puts the kept details back on the freshly read rows, for one load only. A count in the new
// answer wins over the kept one, which fills in just where the answer has none or 0.
void ArtistsPageController::takeKeptDetails(QList<ArtistRow>& rows)
{
    if (m_keptDetails.isEmpty())
        return;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto kept = m_keptDetails.constFind(rows.at(i).itemId);
        if (kept == m_keptDetails.cend())
            continue;
        if (rows.at(i).songCount.value_or(0) == 0)
            rows[i].songCount = kept->songCount;
        rows[i].hasDuplicates = kept->hasDuplicates;
        // Marked as both scheduled and loaded: showRows then doesn't ask again, and a further
        // pageTakenDown keeps these details too.
        m_scheduled.insert(int(i));
        m_loaded.insert(int(i));
    }
    m_keptDetails.clear();
}

void ArtistsPageController::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // Restarts the delay on each change, so typing several letters quickly causes one load after
    // the last of them.
    m_searchDelay.start();
}

// Takes an inclusive range of rows, clamps it to the list and schedules details for those not yet
// asked. On an empty list last becomes -1 and the loop doesn't run.
void ArtistsPageController::showRows(int first, int last)
{
    if (!m_env.after)
        return;
    first = std::max(0, first);
    last = std::min(last, count() - 1);
    m_shownFirst = first;
    m_shownLast = last;
    const quint64 serial = m_serial;
    for (int row = first; row <= last; ++row) {
        if (m_scheduled.contains(row))
            continue;
        m_scheduled.insert(row);
        m_env.after(this, kDetailDelayMs, [this, row, serial] { spawn(loadRowDetails(row, serial), QStringLiteral("加载歌手详情")); });
    }
}

// Turns the scroll position into a range of rows. With a header of 100, rows of 50, a view of 600
// and offset 0, the lines are 0 to 9; the -1 keeps out a line that starts exactly at the bottom
// edge. With 3 columns that makes rows 0 to 29.
void ArtistsPageController::viewportChanged(double offset, double viewHeight, double rowHeight, double headerHeight,
                                            int columns)
{
    if (rowHeight <= 0 || viewHeight <= 0 || count() == 0)
        return;
    columns = std::max(1, columns);
    const int firstLine = int(std::floor(std::max(0.0, offset - headerHeight) / rowHeight));
    const int lastLine = int(std::floor(std::max(0.0, offset + viewHeight - headerHeight - 1) / rowHeight));
    if (offset + viewHeight <= headerHeight)
        return;   // only the header shows
    showRows(firstLine * columns, (lastLine + 1) * columns - 1);
}

// Runs after the delay for one row: first the song count if it is missing, then the duplicate
// check. After every wait it tests again that the controller, the load and the row still exist.
QCoro::Task<> ArtistsPageController::loadRowDetails(int row, quint64 serial)
{
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server || serial != m_serial || row >= count() || !m_env.songs)
        co_return;
    if (row < m_shownFirst || row > m_shownLast) {
        m_scheduled.remove(row);   // scrolled away before its time: asked again when it shows
        co_return;
    }
    QPointer<ArtistsPageController> self(this);
    ArtistRow artist = rows().at(row);
    if (artist.songCount.value_or(0) == 0) {
        SongsOptions options;
        options.filters = QList<FilterItem>{{FilterType::artist, artist.itemId}, {FilterType::artistName, artist.name}};
        options.sortTypes = sortList({SortType::ratingDesc});
        // A page of one song is enough, since only the total is read from the answer.
        const PagedResult<SongRow> answer = co_await m_env.songs(server, 1, options);
        if (!self || serial != m_serial || row >= count())
            co_return;
        if (answer.total) {
            // Read again after the wait: a LibraryItemChangedEvent may have replaced the row
            // meanwhile, and writing back the earlier copy would undo that.
            artist = rows().at(row);
            artist.songCount = *answer.total;
            m_model->replaceRow(row, artist);
        }
    }
    // The check reads all of the artist's songs: only where they are local.
    if (!server->server().directMode && m_env.artistSongs) {
        const QList<SongOutline> songs = co_await m_env.artistSongs(server, artist.itemId);
        if (!self || serial != m_serial || row >= count())
            co_return;
        // Grouping the titles goes to a worker to keep the interface responsive; the lambda holds
        // its own copy of the songs.
        const bool duplicates = co_await onWorker([songs] { return !groupSongsByNormalizedTitle(songs).isEmpty(); });
        if (!self || serial != m_serial || row >= count())
            co_return;
        if (duplicates != rows().at(row).hasDuplicates) {
            artist = rows().at(row);
            artist.hasDuplicates = duplicates;
            m_model->replaceRow(row, artist);
        }
    }
    // Reached only when every step has finished, so pageTakenDown never keeps half-read details.
    m_loaded.insert(row);
}

void ArtistsPageController::copyArtistName(int index)
{
    if (index >= 0 && index < count() && m_env.copyName)
        m_env.copyName(rows().at(index).name);
}

double ArtistsPageController::jumpOffset(const QString& letter, double rowHeight, double headerHeight, int columns) const
{
    const int row = firstRowOf(rows(), letter) / std::max(1, columns);
    return std::max(0.0, headerHeight + row * rowHeight - kJumpGap);
}

void ArtistsPageController::openArtist(int index)
{
    if (index < 0 || index >= count() || !m_env.openArtist)
        return;
    const auto file = m_coverFiles.constFind(index);
    m_env.openArtist(rows().at(index), file == m_coverFiles.cend() ? std::nullopt : std::optional<QString>(*file));
}

// Remembers the file of a cover the view has loaded, so openArtist can hand it to the artist page;
// without one that page gets nullopt.
void ArtistsPageController::coverLoaded(int index, const QString& file)
{
    if (index >= 0 && index < count() && !file.isEmpty())
        m_coverFiles.insert(index, file);
}

void ArtistsPageController::toggleGrid()
{
    m_grid = !m_grid;
    if (m_env.saveGridLayout)
        m_env.saveGridLayout(m_grid);
    emit gridChanged();
}

// Any active filter is cleared, whatever its type; favourites are switched on only when there was
// none.
void ArtistsPageController::toggleFavorite()
{
    if (m_filter)
        m_filter.reset();
    else
        m_filter = FilterItem{FilterType::favorite, 5};
    emit filterChanged();
    spawn(loadArtists(), QStringLiteral("加载歌手"));
}

// The keys are the ones chooseFilter understands. "title" is a disabled heading, and "starred" and
// "clear" are disabled when choosing them would change nothing.
QVariantList ArtistsPageController::filterMenu() const
{
    auto entry = [](const QString& key, const QString& text, bool enabled, const QString& glyph) {
        return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("text"), text},
                           {QStringLiteral("enabled"), enabled}, {QStringLiteral("icon"), glyph}};
    };
    QVariantList out;
    out << entry(QStringLiteral("starred"), pick("Starred", "已收藏"), !favoriteOn(), QStringLiteral("star"));
    out << entry(QStringLiteral("title"), pick("Filter by Rating", "按评分筛选"), false, QString());
    for (int stars = 0; stars <= 5; ++stars)
        out << entry(QStringLiteral("stars%1").arg(stars), starsText(stars), true,
                     glyphOf(FilterItem{FilterType::stars, stars}));
    out << entry(QStringLiteral("clear"), pick("Clear Filter", "清除筛选"), m_filter.has_value(), QStringLiteral("close"));
    return out;
}

// Choices that change nothing and unknown keys return before the reload.
void ArtistsPageController::chooseFilter(const QString& key)
{
    if (key == QLatin1String("starred")) {
        if (favoriteOn())
            return;
        m_filter = FilterItem{FilterType::favorite, 5};
    } else if (key == QLatin1String("clear")) {
        if (!m_filter)
            return;
        m_filter.reset();
    } else if (key.startsWith(QLatin1String("stars"))) {
        bool ok = false;
        // The number follows the five letters of "stars": "stars3" gives 3, while "stars9" or
        // "starsx" is refused.
        const int stars = key.mid(5).toInt(&ok);
        if (!ok || stars < 0 || stars > 5)
            return;
        m_filter = FilterItem{FilterType::stars, stars};
    } else {
        return;
    }
    emit filterChanged();
    spawn(loadArtists(), QStringLiteral("加载歌手"));
}

} // namespace velorin
