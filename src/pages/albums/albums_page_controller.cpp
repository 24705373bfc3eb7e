/*
 * Runs the albums page between its QML view and an AlbumListLoader, which holds the rows, the
 * active filter and the loading state. The genre has to be set before start, which makes the
 * loader, ties it to the grid model and asks for the first rows; until then the actions that need
 * rows do nothing. Menus are built afresh from the current server, genre and filter both when they
 * are shown and when an entry is chosen. Outside calls go through the environment's functions, so
 * they can be replaced as a set.
 */
#include "albums_page_controller.h"

#include "app/router/app_router.h"
#include "app/artist_navigation/artist_openers.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/texts/app_texts.h"
#include "pages/albums/album_navigation.h"
#include "server/music_service_manager.h"

#include <QDate>
#include <QPointer>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <cmath>

namespace velorin {

namespace {

QString pick(const char* english, const char* chinese)
{
    return AppTexts::chinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// A value that is no map gives an empty map, which hasGenre then counts as no genre at all.
QVariantMap genreMap(const QVariant& genre)
{
    if (genre.canConvert<QVariantMap>())
        return genre.toMap();
    return {};
}

QVariantMap entryMap(const AlbumMenuEntry& entry)
{
    return {{QStringLiteral("key"), entry.key},
            {QStringLiteral("text"), entry.text},
            {QStringLiteral("enabled"), entry.enabled},
            {QStringLiteral("checked"), entry.checked}};
}

// Ascending orders point up, descending ones down.
QString sortGlyph(SortType sort)
{
    switch (sort) {
    case SortType::addTimeDesc:
    case SortType::nameDesc:
    case SortType::artistDesc:
    case SortType::publishTimeDesc:
        return QStringLiteral("arrow_downward");
    default:
        return QStringLiteral("arrow_upward");
    }
}

QCoro::Task<> pause(int ms)
{
    // The timer lives in the coroutine's frame, so it stays alive while the wait is suspended, and
    // the event loop keeps running meanwhile.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

AlbumsPageEnvironment AlbumsPageEnvironment::programDefaults()
{
    AlbumsPageEnvironment env;
    env.loader = AlbumListLoader::programSources();
    // Asked again on each call, so a change of server shows the next time a menu or header control
    // is read. Without a server the context keeps its default values.
    env.menuContext = [] {
        AlbumMenuContext context;
        if (std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer()) {
            context.hasServer = true;
            context.kind = server->server().serverType;
            context.directMode = server->server().directMode;
        }
        return context;
    };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.currentYear = [] { return QDate::currentDate().year(); };
    env.popupLayer = []() -> PopupLayerController* { return &PopupLayer::instance(); };
    return env;
}

AlbumsPageController::AlbumsPageController(QObject* parent)
    : AlbumsPageController(AlbumsPageEnvironment::programDefaults(), parent)
{
}

AlbumsPageController::AlbumsPageController(AlbumsPageEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_grid(std::make_unique<AlbumGridModel>())
{
}

AlbumsPageController::~AlbumsPageController() = default;

// Both signals are needed: the title and the sort command listen to genreChanged, while search and
// filter visibility listen to contextChanged. The loader takes its genre in start, so a later
// change alters the texts but not the rows.
void AlbumsPageController::setGenre(const QVariant& genre)
{
    if (genre == m_genre)
        return;
    m_genre = genre;
    emit genreChanged();
    emit contextChanged();
}

bool AlbumsPageController::hasGenre() const
{
    return m_genre.isValid() && !m_genre.isNull() && !genreMap(m_genre).isEmpty();
}

AlbumMenuContext AlbumsPageController::context() const
{
    // The environment supplies only the server's part; genre and language are filled in here and
    // overwrite whatever it set for them.
    AlbumMenuContext context = m_env.menuContext ? m_env.menuContext() : AlbumMenuContext{};
    context.hasGenre = hasGenre();
    context.chinese = AppTexts::chinese();
    return context;
}

QString AlbumsPageController::title() const
{
    if (!hasGenre())
        return pick("Album", "专辑");
    const QString title = genreMap(m_genre).value(QStringLiteral("title")).toString();
    return title.isEmpty() ? QStringLiteral("Unknown Genre") : title;
}

// Hidden without a server, inside a genre, and for a Subsonic server in direct mode.
bool AlbumsPageController::showSearch() const
{
    const AlbumMenuContext c = context();
    return c.hasServer && !c.hasGenre && !(c.directMode && c.kind == MusicServerType::subsonic);
}

// Follows the same conditions as showSearch, but Audio Station in direct mode loses the filter too
// while it keeps the search.
bool AlbumsPageController::showFilter() const
{
    const AlbumMenuContext c = context();
    return c.hasServer && !c.hasGenre
        && !(c.directMode && (c.kind == MusicServerType::subsonic || c.kind == MusicServerType::audioStation));
}

// There is no loader before start, so this and the two states below read false until then.
bool AlbumsPageController::filterActive() const { return m_loader && m_loader->activeFilter().has_value(); }
bool AlbumsPageController::loading() const { return m_loader && m_loader->loading(); }
bool AlbumsPageController::failed() const { return m_loader && m_loader->failed(); }
QString AlbumsPageController::searchPlaceholder() { return pick("Search Album/Artist", "搜索专辑/歌手"); }
QString AlbumsPageController::sortText() { return pick("Sort Method", "排序方式"); }

int AlbumsPageController::gridColumns(double width)
{
    // For a width of 800, (800 - 32) / 108 is 7.1 and gives 7 columns. A view narrower than one
    // tile, or not laid out yet, still gets 1, which keeps tileWidth from dividing by zero.
    return std::max(1, int(std::floor((width - 2 * kGridPadding) / kMinTile)));
}

double AlbumsPageController::tileWidth(double width)
{
    const int n = gridColumns(width);
    // The gaps are taken out after the columns are counted, so a tile can end up narrower than
    // kMinTile: at 800 it is (768 - 16 * 6) / 7 = 96. Widths below the padding give 0 rather than
    // a negative size.
    return std::max(0.0, (width - 2 * kGridPadding - kColumnSpacing * (n - 1)) / n);
}

// Only the first call has an effect; the loader then stays for the controller's lifetime.
void AlbumsPageController::start()
{
    if (m_loader)
        return;
    std::optional<QString> genreId;
    if (hasGenre()) {
        const QVariantMap genre = genreMap(m_genre);
        // The id under "itemId" wins, and "id" is read only when that key is absent, so both
        // shapes of the route's genre work.
        genreId = genre.value(QStringLiteral("itemId"), genre.value(QStringLiteral("id"))).toString();
    }
    m_loader = std::make_unique<AlbumListLoader>(m_env.loader, genreId, false);
    // Connected before reload, so that state changes made while the first load begins already
    // reach the view.
    connect(m_loader.get(), &AlbumListLoader::stateChanged, this, &AlbumsPageController::stateChanged);
    // The grid gets a bare pointer while the controller keeps ownership. m_grid is declared after
    // m_loader and is therefore destroyed first, so it never outlives the loader; keep that order.
    m_grid->setLoader(m_loader.get());
    emit contextChanged();
    emit stateChanged();
    m_loader->reload();
}

void AlbumsPageController::pageTakenDown()
{
    if (m_loader)
        m_loader->letGoRows();
}

void AlbumsPageController::pageBroughtBack()
{
    if (m_loader)
        m_loader->readRowsAgain();
}

void AlbumsPageController::setSearchText(const QString& text)
{
    if (m_loader)
        m_loader->setSearchText(text);
}

void AlbumsPageController::onScrolled(double offset, double maxOffset)
{
    if (m_loader)
        m_loader->onScrolled(offset, maxOffset);
}

void AlbumsPageController::openAlbum(int index)
{
    // The index comes from the view and may be out of date after the rows changed, so it is
    // checked against the loader's present count.
    if (!m_loader || index < 0 || index >= m_loader->count() || !m_env.push)
        return;
    m_env.push(albumSongsLocation(m_loader->rows().at(index)));
}

void AlbumsPageController::openArtist(int index)
{
    if (m_loader && index >= 0 && index < m_loader->count())
        spawn(openAlbumArtistPage(m_loader->rows().at(index)), QStringLiteral("打开专辑歌手"));
}

QVariantList AlbumsPageController::filterMenu() const
{
    QVariantList out;
    const QList<AlbumMenuEntry> entries = buildAlbumFilterMenu(context(), m_loader ? m_loader->activeFilter() : std::nullopt);
    for (const AlbumMenuEntry& entry : entries)
        out << entryMap(entry);
    return out;
}

QVariantList AlbumsPageController::sortMenu() const
{
    QVariantList out;
    // Without a sort source the menu marks the newest added first, the same fallback as in
    // chooseSortEntry.
    const SortType current = m_env.loader.albumSort ? m_env.loader.albumSort() : SortType::addTimeDesc;
    for (const AlbumMenuEntry& entry : buildAlbumSortMenu(context(), current)) {
        QVariantMap map = entryMap(entry);
        // Entries that carry no sort order get an empty icon.
        map.insert(QStringLiteral("icon"), entry.sort ? sortGlyph(*entry.sort) : QString());
        out << map;
    }
    return out;
}

void AlbumsPageController::chooseFilterEntry(const QString& key)
{
    if (!m_loader)
        return;
    // The menu is built again instead of trusting the key: the server or filter may have changed
    // since it was shown, and an entry that is now gone or disabled is ignored.
    const QList<AlbumMenuEntry> entries = buildAlbumFilterMenu(context(), m_loader->activeFilter());
    auto entry = std::find_if(entries.begin(), entries.end(), [&key](const AlbumMenuEntry& e) { return e.key == key; });
    if (entry == entries.end() || !entry->enabled)
        return;
    if (key == QLatin1String("starred"))
        m_loader->setActiveFilter(entry->filter);
    else if (key == QLatin1String("clear"))
        m_loader->setActiveFilter(std::nullopt);
    else
        spawn(openPanel(key), QStringLiteral("专辑筛选"));
}

void AlbumsPageController::chooseSortEntry(int index)
{
    if (!m_loader)
        return;
    const SortType current = m_env.loader.albumSort ? m_env.loader.albumSort() : SortType::addTimeDesc;
    // The index is a position in the list sortMenu returned, so both have to build it from the
    // same context and sort. Entries without a sort order cannot be chosen.
    const QList<AlbumMenuEntry> entries = buildAlbumSortMenu(context(), current);
    if (index < 0 || index >= entries.size() || !entries.at(index).enabled || !entries.at(index).sort)
        return;
    m_loader->chooseAlbumSort(*entries.at(index).sort);
}

QString AlbumsPageController::panelTitle(const QString& key) const
{
    const bool zh = AppTexts::chinese();
    if (key == QLatin1String("rating"))
        return ratingPanelTitle(zh);
    if (key == QLatin1String("decade"))
        return decadePanelTitle(zh);
    return albumTypePanelTitle(zh);
}

// The order of this list matters: openPanel reads the user's answer as an index into it. An
// unknown key gives an empty list.
QList<AlbumMenuEntry> AlbumsPageController::panelEntries(const QString& key) const
{
    const std::optional<FilterItem> active = m_loader ? m_loader->activeFilter() : std::nullopt;
    if (key == QLatin1String("rating"))
        return buildRatingPanel(active, AppTexts::chinese());
    if (key == QLatin1String("decade"))
        return buildDecadePanel(active, m_env.currentYear ? m_env.currentYear() : QDate::currentDate().year(),
                                AppTexts::chinese());
    if (key == QLatin1String("albumType"))
        return buildAlbumTypePanel(context(), active);
    return {};
}

// The key is taken by value because the coroutine outlives the caller's string.
QCoro::Task<> AlbumsPageController::openPanel(QString key)
{
    // The page or the popup layer can be destroyed during either wait, so both are watched and
    // checked before they are used again.
    QPointer<AlbumsPageController> self(this);
    PopupLayerController* layer = m_env.popupLayer ? m_env.popupLayer() : nullptr;
    if (!layer)
        co_return;
    QPointer<PopupLayerController> layerGuard(layer);
    // the menu closes first
    co_await pause(PopupLayerController::transitionMs);
    if (!self || !layerGuard)
        co_return;
    // This copy is kept until the answer arrives, so the chosen index still means the option the
    // user saw, even if the active filter changes while the panel is open.
    const QList<AlbumMenuEntry> entries = panelEntries(key);
    QVariantList options;
    for (const AlbumMenuEntry& entry : entries) {
        options << QVariantMap{{QStringLiteral("label"), entry.text},
                               {QStringLiteral("enabled"), entry.enabled},
                               {QStringLiteral("mark"), entry.checked ? QStringLiteral("check") : QString()}};
    }
    const std::optional<QVariant> chosen = co_await showPopupLayer(
        *layer, QStringLiteral("AlbumFilterPanel"), {{QStringLiteral("title"), panelTitle(key)}, {QStringLiteral("options"), options}});
    // No answer means the panel was left without a choice, and the current filter stays.
    if (!self || !chosen || !m_loader)
        co_return;
    const int index = chosen->toInt();
    // An option that is disabled or has no filter changes nothing, so a panel cannot clear the
    // filter by accident.
    if (index >= 0 && index < entries.size() && entries.at(index).enabled && entries.at(index).filter)
        m_loader->setActiveFilter(entries.at(index).filter);
}

} // namespace velorin
